#pragma once

#include "velmor_design3d_export.h"

#include <osg/Group>
#include <osgText/Text>

#include <string>

// A fixed measuring annotation between two points: extension lines, a dimension line
// with an arrowhead at each end and the rounded length. Built once; not picked or edited.
class VELMOR_DESIGN3D_EXPORT DimensionMark : public osg::Group
{
public:
    DimensionMark() = default;
    DimensionMark(const osg::Vec3f &p1, const osg::Vec3f &p2, const osg::Vec3f &dir, int offset);
    DimensionMark(const DimensionMark &other, const osg::CopyOp &op = osg::CopyOp::SHALLOW_COPY);

    osg::Vec3f getPt1() const { return m_pt1; }
    osg::Vec3f getPt2() const { return m_pt2; }
    osg::Vec3f getDir() const { return m_dir; }

    void rebuild();

protected:
    ~DimensionMark() override = default;

    osg::ref_ptr<osgText::Text> createLabel(const osg::Vec3f &position, float size, const std::string &text);

private:
    osg::Vec3f m_pt1;
    osg::Vec3f m_pt2;
    osg::Vec3f m_dir;
    float m_offset = 0;
    float m_labelSize = 100.0f;
    float m_extensionLength = 60.0f;
};
