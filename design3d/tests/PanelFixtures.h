#pragma once
// Panels made for the tests and measurements of their geometry as numbers.

#include "panel/Panel.h"

#include "ArcUnit.h"
#include "LineUnit.h"
#include "RectangleUnit.h"
#include "Scene.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/TriangleFunctor>

#include <cmath>
#include <string>

inline osg::ref_ptr<Panel> makePanel(const std::string &width, const std::string &depth,
                                     const std::string &height, const std::string &direction = {})
{
    osg::ref_ptr<Panel> panel = new Panel;
    ParamData *data = panel->getorCreateParamData();
    data->setName("板");
    data->setProperty("width", width);
    data->setProperty("depth", depth);
    data->setProperty("height", height);
    if (!direction.empty())
        data->setProperty("direction", direction);
    return panel;
}

inline osg::Geode *faceGeode(Panel &panel)
{
    for (unsigned i = 0; i < panel.getNumChildren(); ++i) {
        if (panel.getChild(i)->getName() == "faceGeode")
            return panel.getChild(i)->asGeode();
    }
    return nullptr;
}

inline osg::Geometry *drawable(osg::Geode *geode, const std::string &name)
{
    for (unsigned i = 0; geode && i < geode->getNumDrawables(); ++i) {
        if (geode->getDrawable(i)->getName() == name)
            return geode->getDrawable(i)->asGeometry();
    }
    return nullptr;
}

// Triangle areas and the divergence-theorem terms with the face's own (overall) normal,
// so the winding the tessellator chose does not matter.
struct TriangleSums
{
    osg::Vec3 normal;
    double area = 0;
    double volume = 0;
    void operator()(const osg::Vec3 &a, const osg::Vec3 &b, const osg::Vec3 &c, bool = false)
    {
        const double s = 0.5 * ((b - a) ^ (c - a)).length();
        const osg::Vec3d centroid = (osg::Vec3d(a) + osg::Vec3d(b) + osg::Vec3d(c)) / 3.0;
        area += s;
        volume += (centroid * osg::Vec3d(normal)) * s / 3.0;
    }
};

inline TriangleSums measure(const osg::Geometry &geometry)
{
    osg::TriangleFunctor<TriangleSums> f;
    const osg::Vec3Array *normals = dynamic_cast<const osg::Vec3Array *>(geometry.getNormalArray());
    if (normals && !normals->empty())
        f.normal = normals->front();
    geometry.accept(f);
    return f;
}

// Volume enclosed by the faces of the panel's face geode (main and side faces).
inline double solidVolume(osg::Geode *geode)
{
    double v = 0;
    for (unsigned i = 0; geode && i < geode->getNumDrawables(); ++i) {
        const std::string name = geode->getDrawable(i)->getName();
        if (name.rfind("panelface", 0) == 0)
            v += measure(*geode->getDrawable(i)->asGeometry()).volume;
    }
    return v;
}

// Shoelace area of a vertex loop in the XY plane (positive when counter-clockwise).
inline double loopArea(const osg::Vec3Array &v)
{
    double a = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const osg::Vec3 &p = v[i];
        const osg::Vec3 &q = v[(i + 1) % v.size()];
        a += double(p.x()) * q.y() - double(q.x()) * p.y();
    }
    return a / 2;
}

inline Shapeline::LineUnit *lineUnit(const char *x0, const char *y0, const char *x1, const char *y1)
{
    return new Shapeline::LineUnit({{x0, y0}, {x1, y1}});
}
