#pragma once

#include "view/PickHandler.h"
#include "velmor_design3d_export.h"

// Marks a cabinet's inner space by up to six picked panel faces: the sixth pick, Return
// or Space makes the frame through a CustomAcceptCall that reset() installs.
class VELMOR_DESIGN3D_EXPORT CustomPickSpaceHandler : public PickHandler
{
public:
    CustomPickSpaceHandler();
    CustomPickSpaceHandler(const CustomPickSpaceHandler &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    using PickHandler::reset;
    void reset() override;

protected:
    ~CustomPickSpaceHandler() override;
};
