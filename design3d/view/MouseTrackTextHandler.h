#pragma once

#include "view/MainEventHandler.h"
#include "velmor_design3d_export.h"

#include <osg/Camera>
#include <osgText/TextBase>

#include <string>

// A short text beside the mouse pointer, drawn flat over the scene; an empty text hides it.
class VELMOR_DESIGN3D_EXPORT MouseTrackTextHandler : public mainEventHandler
{
public:
    MouseTrackTextHandler();
    MouseTrackTextHandler(const MouseTrackTextHandler &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    virtual void setText(int value);
    // Two decimals in the C locale, the first ".00" dropped: 12 and 12.50.
    virtual void setText(float value);
    virtual void setText(std::string text);
    virtual void setDisplayTextNode(osgText::TextBase *node) { m_textNode = node; }
    virtual void reset(const std::string &text);

    void reset() override;
    void setEnable(bool enable) override;
    bool OnMouseMove(osgViewer::View *view, const osgGA::GUIEventAdapter &event) override;

    void showText(bool show) { setEnable(show); }
    osgText::TextBase *getDisplayTextNode() const { return m_textNode.get(); }
    const std::string &getText() const { return m_text; }
    osgText::TextBase *createDefaultTextNode();

protected:
    ~MouseTrackTextHandler() override;
    void setupTextNode(bool show);

private:
    std::string m_text;
    float m_characterSize = 20.0f;
    osg::ref_ptr<osgText::TextBase> m_textNode;
    osg::ref_ptr<osg::Camera> m_screenCamera;
    bool m_attachPending = false;
};
