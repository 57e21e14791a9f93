/*
 * Prepares a face picker for six picks; the constructor installs no CustomAcceptCall, so reset()
 * has to run before picking, and it drops earlier picks and callbacks before adding a new one.
 */
#include "view/CustomPickSpaceHandler.h"

#include "view/CustomAcceptCall.h"

CustomPickSpaceHandler::CustomPickSpaceHandler()
    : PickHandler(6, FACE, nullptr, nullptr)
{
}

CustomPickSpaceHandler::CustomPickSpaceHandler(const CustomPickSpaceHandler &other, const osg::CopyOp &op)
    : osg::Object(other, op)
    , osg::Callback(other, op)
    , PickHandler(other, op)
{
}

CustomPickSpaceHandler::~CustomPickSpaceHandler() = default;

void CustomPickSpaceHandler::reset()
{
    clearPicks();
    clearCallBack();
    setEnable(true);
    setPickType(FACE);
    setPickCount(6, FACE);
    setOrAddAcceptCallBack(new CustomAcceptCall);
}
