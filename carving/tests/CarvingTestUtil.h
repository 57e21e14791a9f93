/*
 * Turns shapes and JSON values into short, stable texts that tests can compare, and test texts
 * into JSON values. describe builds on num, pt and compact, and calls itself for the shapes inside
 * a polyline.
 */
#pragma once

#include "Arc.h"
#include "Circle.h"
#include "Line.h"
#include "Polyline.h"
#include "Rectangle.h"
#include "Spline.h"

#include <json/json.h>

#include <QString>
#include <QStringList>

#include <cmath>
#include <list>
#include <memory>
#include <sstream>

namespace carvingtest {

// Rounded to 1e-3 so that expectations read as plain numbers; -0 shows as 0.
inline QString num(double v)
{
    // For example, 1.23456 becomes "1.235", while -0.0004 rounds to -0, which the next line turns
    // into "0".
    const double r = std::round(v * 1000.0) / 1000.0;
    return QString::number(r == 0.0 ? 0.0 : r, 'g', 12);
}

inline QString pt(const osg::Vec3d &p)
{
    return num(p.x()) + ',' + num(p.y()) + ',' + num(p.z());
}

inline QString compact(const Json::Value &v)
{
    Json::StreamWriterBuilder b;
    // An empty indentation puts the whole value on one line.
    b["indentation"] = "";
    b["emitUTF8"] = true;
    return QString::fromStdString(Json::writeString(b, v));
}

// What a new shape holds; descriptions leave it out, and null too.
inline const Json::Value &defaultProduceData()
{
    // Taken once from a fresh circle and used as the default for the other shape classes as well.
    static const Json::Value data = Shapeline::Circle().getProduceData();
    return data;
}

// One line of text per shape, so a table row states a whole result.
inline QString describe(const Shapeline::ShapeObject &s)
{
    QString out;
    using namespace Shapeline;
    if (auto *r = dynamic_cast<const Rectangle *>(&s)) {
        out = QStringLiteral("Rectangle(%1 w%2 h%3)")
                  .arg(pt(r->getCenter()), num(r->getWidth()), num(r->getHeight()));
    } else if (auto *l = dynamic_cast<const Line *>(&s)) {
        QStringList pts;
        const osg::ref_ptr<osg::Vec3dArray> points = l->getPoints();
        for (const osg::Vec3d &p : *points)
            pts << pt(p);
        out = QStringLiteral("Line(%1)").arg(pts.join(' '));
    } else if (auto *a = dynamic_cast<const Arc *>(&s)) {
        out = QStringLiteral("Arc(%1 %2 %3)")
                  .arg(pt(a->getPointBegin()), pt(a->getPointCenter()), pt(a->getPointEnd()));
    } else if (auto *c = dynamic_cast<const Circle *>(&s)) {
        out = QStringLiteral("Circle(%1 r%2)").arg(pt(c->getCenter()), num(c->getRadius()));
    } else if (auto *p = dynamic_cast<const Polyline *>(&s)) {
        QStringList children;
        for (const osg::ref_ptr<ShapeObject> &child : p->getShapelines())
            children << describe(*child);
        // A nested result reads like Polyline{Line(0,0,0 1,0,0); Circle(2,0,0 r1)}.
        out = QStringLiteral("Polyline{%1}").arg(children.join(QStringLiteral("; ")));
    } else if (dynamic_cast<const Spline *>(&s)) {
        // No geometry is given, so two different splines with equal production data get the same
        // text.
        out = QStringLiteral("Spline");
    } else {
        out = QStringLiteral("?");
    }
    // Production data shows up just when it differs from the default, which keeps the usual
    // expectations short.
    if (!s.getProduceData().isNull() && s.getProduceData() != defaultProduceData())
        out += QStringLiteral(" pd=") + compact(s.getProduceData());
    return out;
}

inline QString describe(const std::list<osg::ref_ptr<Shapeline::ShapeObject>> &list)
{
    // An empty list gives an empty text; shapes keep their list order.
    QStringList parts;
    for (const osg::ref_ptr<Shapeline::ShapeObject> &s : list)
        parts << describe(*s);
    return parts.join(QStringLiteral(" | "));
}

inline Json::Value parse(const QString &text)
{
    Json::CharReaderBuilder b;
    Json::Value v;
    std::string errors;
    std::istringstream in(text.toStdString());
    // qFatal ends the test program, so callers need no check for malformed text.
    if (!Json::parseFromStream(b, in, &v, &errors))
        qFatal("bad JSON in a test: %s", errors.c_str());
    return v;
}

} // namespace carvingtest
