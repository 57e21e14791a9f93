/*
 * Stores a panel's outline as scene text in its "scenedata" property and turns that text back into
 * an outline, inner shapes and vertices. An empty property means a plain rectangle. The setShape
 * methods write the text; getShapeScene parses it and supplies w, h and the panel's parameters as
 * formulas. analyzeShapeScene makes the closed contour with the largest bounding box m_outline and
 * adds the others to m_innerShapes. newCalcVertices reads m_outline, so an outline has to be
 * chosen first.
 */
#include "panel/Panel.h"

#include "io/ShapeXml.h"

#include "common/OutsideXml.h"
#include "common/NumberText.h"

#include "LineUnit.h"
#include "Polyline.h"
#include "PolylineLinker.h"
#include "PolylineUnit.h"
#include "Scene.h"
#include "SceneReader.h"
#include "SceneWriter.h"
#include "ShapeUintAutoNewIDVisitor.h"
#include "UnitVisitors.h"

#include <osg/Notify>
#include <tinyxml.h>

#include <QXmlStreamReader>

#include <algorithm>
#include <regex>
#include <stdexcept>

namespace {

// tinyxml recurses once per level with no bound of its own, and its reading of markup
// is not a conforming parser's (a processing instruction ends at its first '>'): the tree
// is built from a stream reader's tokens instead, whose loop holds the depth bound.
bool readTinyXml(const std::string &utf8, TiXmlDocument &doc)
{
    const QString text = QString::fromUtf8(utf8.data(), int(utf8.size()));
    if (velmor::xmlDeclares(text) || !velmor::xmlBoundsFault(text).isEmpty())
        return false;
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    // The document sits at the bottom of the stack, so the size before a push is the depth the new
    // element will have: 1 for the root, 2 for its children.
    std::vector<TiXmlNode *> open{&doc};
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (int(open.size()) > velmor::MaxNestingDepth)
                return false;
            TiXmlElement element(reader.qualifiedName().toUtf8().constData());
            for (const QXmlStreamAttribute &a : reader.attributes())
                element.SetAttribute(a.qualifiedName().toUtf8().constData(), a.value().toUtf8().constData());
            // InsertEndChild stores a copy and returns it. The stack must hold that copy, since
            // children added to the local element would be lost.
            open.push_back(open.back()->InsertEndChild(element));
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (open.size() > 1 && !reader.isWhitespace()) {
                TiXmlText piece(reader.text().toUtf8().constData());
                piece.SetCDATA(reader.isCDATA());
                open.back()->InsertEndChild(piece);
            }
            break;
        default:
            break;
        }
    }
    // A malformed text also ends the loop, so the error is asked for here. On failure doc may
    // already hold part of the tree.
    return !reader.hasError() && doc.RootElement();
}

// A scene parameter: "shape_" and a name without underscores.
bool shapeParameterName(const std::string &key, std::string &name)
{
    // The whole key must match: "shape_r1" gives "r1", "shape_" gives an empty name, and
    // "shape_a_b" is refused.
    static const std::regex pattern("shape_([^_]*)");
    std::smatch match;
    if (!std::regex_match(key, match, pattern))
        return false;
    name = match[1].str();
    return true;
}

} // namespace

bool Panel::isRectangle() const
{
    return getProperty("scenedata", std::string()).empty();
}

// Walks clockwise from the bottom left corner, with y running from 0 at the top down to -h. The
// points are formulas, and this scene sets no value for w or h.
felsig::Scene Panel::makeRectangleShape() const
{
    felsig::Scene scene;
    const Shapeline::SPoint points[] = {{"0", "-h"}, {"0", "0"}, {"w", "0"}, {"w", "-h"},
                                        {"0", "-h"}};
    for (int i = 0; i < 4; ++i)
        scene.addObj(new Shapeline::LineUnit({points[i], points[i + 1]}));
    return scene;
}

felsig::Scene Panel::getShapeScene(bool withParameters)
{
    const std::string text = getProperty("scenedata", std::string());
    Json::Value doc;
    std::string errors;
    if (!felsig::SceneIO::SceneReader::parseText(text, doc, errors))
        throw std::logic_error("形状解析错误" + errors);
    felsig::Scene scene;
    felsig::SceneIO::SceneReader reader;
    reader.setReadType(felsig::SceneIO::RW_All);
    reader.read(doc, scene);
    if (withParameters) {
        pushShapeParameter(scene);
        // Set after the parameters, so that a property named "shape_w" does not replace the
        // panel's own width.
        scene.setFormula("w", velmor::fixedNumberText(m_xoyW));
        scene.setFormula("h", velmor::fixedNumberText(m_xoyD));
    }
    return scene;
}

felsig::Scene Panel::makeShapes()
{
    felsig::Scene scene = getShapeScene(true);
    scene.setFormula("w", velmor::fixedNumberText(m_xoyW));
    scene.setFormula("h", velmor::fixedNumberText(m_xoyD));
    return scene;
}

// Puts computed numbers, not the property formulas, into the scene, so a later change of a
// property does not reach a scene already filled. A key that is just "shape_" has no name to set
// and is passed over.
void Panel::pushShapeParameter(felsig::Scene &scene) const
{
    const ParamData *data = getParamData();
    if (!data)
        return;
    std::string name;
    for (const auto &entry : data->getPropertyMap()) {
        if (shapeParameterName(entry.first, name) && !name.empty())
            scene.setFormula(name, velmor::fixedNumberText(computeFormula(entry.second, 0.0f)));
    }
}

void Panel::deleteShapePorpertys()
{
    ParamData *data = getParamData();
    if (!data)
        return;
    std::string name;
    auto &map = data->getPropertyMap();
    for (auto it = map.begin(); it != map.end();) {
        if (shapeParameterName(it->first, name))
            it = map.erase(it);
        else
            ++it;
    }
}

// Fills in missing IDs in the caller's scene before writing it as text. A null or empty scene
// removes both properties, which makes the panel a rectangle again.
void Panel::setShape(felsig::Scene *scene)
{
    if (scene && !scene->getObjs().empty()) {
        Shapeline::ShapeUintAutoNewIDVisitor ids;
        ids.setScene(scene);
        ids.setModel(Shapeline::ShapeUintAutoNewIDVisitor::newIfEmpty);
        if (scene->getID().empty())
            scene->setID(scene->createId(Shapeline::ShapeType::unknownType));
        for (const auto &shape : scene->getObjs())
            ids.visit(*shape);
        setProperty("scenedata", felsig::SceneIO::SceneWriter().writeCompactText(*scene));
        setProperty("shapeID", std::string());
        return;
    }
    if (ParamData *data = getParamData()) {
        data->deleteProperty("scenedata");
        data->deleteProperty("shapeID");
    }
}

// Wraps the shapes in one polyline unit and stores that as the whole scene. An empty list clears
// the stored shape.
void Panel::setShape(ShapeList shapes)
{
    if (shapes.empty()) {
        setShape(static_cast<felsig::Scene *>(nullptr));
        return;
    }
    felsig::Scene scene;
    osg::ref_ptr<Shapeline::PolylineUnit> unit = new Shapeline::PolylineUnit;
    for (const auto &shape : shapes)
        unit->addShapeObject(shape.get());
    scene.addObj(unit.get());
    setShape(&scene);
}

std::list<Panel::ShapeList> Panel::GetUsefullShapeGroup(ShapeList shapes)
{
    std::list<ShapeList> groups = Shapeline::PolylineLinker::LinkSeperateGroup(std::move(shapes));
    groups.remove_if([](const ShapeList &group) {
        return !Shapeline::ShapeObject::IsClose(group, 0.01);
    });
    return groups;
}

void Panel::analyzeShapeScene(felsig::Scene &scene, osg::BoundingBox &box)
{
    for (const auto &shape : scene.getObjs())
        shape->applyMatrix(true);
    const std::list<ShapeList> groups = GetUsefullShapeGroup(scene.getObjs());
    if (groups.empty()) {
        static const char *const message = "在图形中没有任何闭合的形状";
        if (osg::isNotifyEnabled(osg::FATAL))
            osg::notify(osg::FATAL) << message << std::endl;
        throw std::logic_error(message);
    }

    ShapeList candidates;
    for (const ShapeList &group : groups) {
        if (group.size() == 1) {
            candidates.push_back(group.front());
            continue;
        }
        osg::ref_ptr<Shapeline::Polyline> polyline = new Shapeline::Polyline;
        for (const auto &shape : group)
            polyline->addShapeObject(shape.get());
        polyline->setProduceData(group.front()->getProduceData());
        candidates.push_back(polyline.get());
    }

    // The kept area is a whole number, so a slightly smaller later contour can still win.
    unsigned largest = 0;
    ShapeList::iterator chosen = candidates.end();
    for (auto it = candidates.begin(); it != candidates.end(); ++it) {
        Shapeline::ShapeBoundingVisitor measure;
        measure.visit(**it);
        const osg::BoundingBoxImpl<osg::Vec3f> &b = measure.getBoundingBox();
        if (!b.valid())
            continue;
        const double area = double(b.xMax() - b.xMin()) * double(b.yMax() - b.yMin());
        // Compares bounding boxes, not true areas. With 100.9 kept as 100, a later contour of
        // 100.5 still passes; an area of zero is not chosen.
        if (area > double(largest)) {
            // Clamped: a float beyond the unsigned range has no defined conversion.
            largest = area >= 4294967295.0 ? 4294967295u : unsigned(area);
            chosen = it;
            box.set(b._min, b._max);
        }
    }
    if (chosen == candidates.end())
        throw std::logic_error("在图形中没有找到闭合的外轮廓线，请尝试闭合图形，异形数据错误");
    if (largest < 10)
        throw std::logic_error("图形面积太小不能被使用，可能是图形存在杂线，异形数据错误");
    // The panel lies at x >= 0 and y <= 0. Less than half a unit of overshoot is tolerated: a left
    // edge at -0.4 passes, one at -0.5 does not.
    if (box.xMin() <= -0.5f || box.yMax() >= 0.5f)
        throw std::logic_error("图形必须要在第四象限");

    // The outline is taken before the erase, which invalidates chosen. The rest is appended, so
    // inner shapes from an earlier call stay in the list.
    m_outline = *chosen;
    candidates.erase(chosen);
    m_innerShapes.insert(m_innerShapes.end(), candidates.begin(), candidates.end());
}

Panel::ShapeList Panel::newInnerShapes()
{
    ShapeList shapes;
    const std::string text = getProperty("InnerShape", std::string());
    if (text.empty())
        return shapes;
    TiXmlDocument doc;
    if (!readTinyXml(text, doc))
        return shapes;
    try {
        Shapeline::readFromXML(*doc.RootElement(), shapes);
    } catch (const std::exception &) {
        // Unreadable inner shapes give no holds, like unparsable XML.
        shapes.clear();
    }
    return shapes;
}

// Makes new arrays, both empty without an outline. m_top repeats m_bottom in the same order, so
// equal indices form a vertical pair.
void Panel::newCalcVertices(const osg::Matrixd &matrix)
{
    m_bottom = new osg::Vec3Array;
    m_top = new osg::Vec3Array;
    if (!m_outline)
        return;
    const osg::ref_ptr<osg::Vec3dArray> points = m_outline->getPoints();
    if (points) {
        for (const osg::Vec3d &p : *points)
            m_bottom->push_back(osg::Vec3f(p * matrix));
    }
    // A clockwise outline is turned round, so the ring has one direction whichever way the shape
    // was drawn. This must come before the top is copied from the bottom.
    if (m_outline->isClockwise())
        std::reverse(m_bottom->begin(), m_bottom->end());
    for (const osg::Vec3f &v : *m_bottom)
        m_top->push_back(v + osg::Vec3f(0, 0, m_thickness));
}
