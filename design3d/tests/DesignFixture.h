/*
 * Builds sample designs and flattens a scene into indented lines, so that two scenes can be
 * compared as string lists. fixtureDesign assembles cabinets on top of smallCabinet and panelData;
 * describeScene then walks such a tree depth first and passes each unit's data to describeData,
 * which recurses through the sub-data. Table order does not affect the text, but the order of
 * child nodes, parameters and sub-data does.
 */
#pragma once
// A design with every kind of element the document holds, and a text of a scene that two
// equal scenes share: kinds, names, node masks, tables, parameter lists, sub-data, free
// dimensions and panel bounds.

#include "CabinetFixture.h"

#include "machining/ConnectIronware.h"
#include "model/Drawer.h"
#include "model/ModelUnits.h"
#include "model/VProduce.h"
#include "view/EditDimension.h"

#include <osg/ComputeBoundsVisitor>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>

namespace velmor::test {

inline osg::ref_ptr<dimension::FreeEditDimension> freeDimension(const std::string &text, osg::Vec3f p1,
                                                                 osg::Vec3f p2, osg::Vec3f offset)
{
    osg::ref_ptr<dimension::FreeEditDimension> d = new dimension::FreeEditDimension;
    d->setTwoPoint(p1, p2);
    d->rebuild();
    d->setDisplayStr(text);
    d->setShowOffset(offset);
    return d;
}

// The small cabinet with a drawer (one panel kept as data by a false condition), a fixed
// hole, a connector with its parameters, a hidden model, a nested unit group and free
// dimensions in the cabinet and in the group; `cabinets` of them under a named root group.
inline osg::ref_ptr<osg::Group> fixtureDesign(int cabinets = 1)
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->setName("客厅设计");
    for (int i = 0; i < cabinets; ++i) {
        osg::ref_ptr<Cupboard> cabinet = smallCabinet(true);
        // smallCabinet names every cabinet 柜1, so the name is set again here to tell them apart.
        cabinet->getParamData()->setName("柜" + std::to_string(i + 1));
        // A cabinet is 600 wide, so a step of 700 leaves a gap of 100: the first spans x 0..600,
        // the second 700..1300.
        cabinet->setPosition(osg::Vec3d(700.0 * i, 0, 0));

        osg::ref_ptr<Drawer> drawer = new Drawer;
        ExpressionData *dd = drawer->getorCreateParamData();
        dd->setName("抽屉");
        // The width and height below are formulas over these two parameters: dw gives 500 and sh
        // gives 150.
        dd->setPushParameterList({cabinetParameter("dw", "500"), cabinetParameter("sh", "150")});
        dd->setProperty("width", std::string("dw"));
        dd->setProperty("depth", std::string("380"));
        dd->setProperty("height", std::string("sh"));
        dd->setProperty("pos_x", std::string("50"));
        dd->setProperty("pos_z", std::string("100"));
        osg::ref_ptr<ParamData> hidden = panelData({"暗板", "qitaban", "Z", "0", "380", "0", "500", "380", "12"});
        // With dw at 500 the condition is false, so this entry exists in the drawer's sub-data
        // without a panel built from it.
        hidden->setCondition("dw>900");
        dd->addParamData(hidden.get());
        dd->addParamData(panelData({"抽屉面板", "menban", "Y", "0", "0", "0", "500", "18", "150"}).get());
        drawer->rebuild();
        cabinet->addChild(drawer.get());

        osg::ref_ptr<VHoldProduce> hole = new VHoldProduce;
        hole->getorCreateParamData()->setName("定位孔");
        hole->set_diameter("6");
        hole->set_width("0");
        hole->set_depth("0");
        hole->set_height("5.5");
        hole->rebuild();
        cabinet->addChild(hole.get());

        osg::ref_ptr<ConnectIronware> connector = new ConnectIronware;
        connector->getorCreateParamData()->setName("三合一");
        connector->getParamData()->setProperty("IronwareType", std::string("TripleConnection"));
        // The value mixes quotes, angle brackets and non-ASCII text, characters that an XML writer
        // has to escape or encode properly.
        connector->set_connectionInfo(R"({"C": 0, "名称": "三合一 <15>"})");
        connector->rebuild();
        cabinet->addChild(connector.get());

        // Hidden units are saved like visible ones.
        osg::ref_ptr<ParamData> hiddenPanel = panelData({"隐藏板", "qitaban", "Z", "CT", "D", "600", "100", "100", "CT"});
        // Inside this if, the name means the built unit and shadows the drawer's panel description
        // above. The result is tested because no unit may come back.
        if (BaseUnit *hidden = cabinet->addAndBuildBaseUnit(hiddenPanel.get()))
            hidden->setNodeMask(0);

        osg::ref_ptr<UnitGroup> group = new UnitGroup;
        ExpressionData *gd = group->getorCreateParamData();
        gd->setName("组合");
        gd->setPushParameterList({cabinetParameter("GW", "300")});
        gd->setProperty("width", std::string("GW"));
        gd->setProperty("depth", std::string("300"));
        gd->setProperty("height", std::string("200"));
        gd->addParamData(panelData({"组合板", "cengban", "Z", "0", "300", "0", "GW", "300", "18"}).get());
        group->rebuild();
        group->addChild(freeDimension("组宽", osg::Vec3f(0, 0, 0), osg::Vec3f(300, 0, 0), osg::Vec3f(0, 0, -20)).get());
        cabinet->addChild(group.get());

        cabinet->addChild(freeDimension("宽 600", osg::Vec3f(0, 0, 0), osg::Vec3f(600, 0, 0), osg::Vec3f(0, -5, 740)).get());
        // The quarter millimetre gives the text a fraction to carry: the end point prints as 0.000
        // 0.000 720.250.
        cabinet->addChild(freeDimension("高", osg::Vec3f(0, 0, 0), osg::Vec3f(0, 0, 720.25f), osg::Vec3f(-40, 0, 0)).get());
        // smallCabinet has already rebuilt the cabinet once; this second pass runs with the
        // drawer, hole, connector, group and dimensions attached.
        cabinet->rebuild();
        root->addChild(cabinet.get());
    }
    return root;
}

namespace detail {

inline QString numbers(const osg::Vec3f &v)
{
    // Never the user's locale; -0 prints as 0.
    const auto n = [](float f) { return QString::number(f == 0.0f ? 0.0 : double(f), 'f', 3); };
    return n(v.x()) + ' ' + n(v.y()) + ' ' + n(v.z());
}

template <class Map>
QString table(const Map &map)
{
    // Copying into an ordered map makes the text independent of the source container's iteration
    // order: b=2 and a=1 give "a=1,b=2". An empty map gives an empty string.
    std::map<std::string, std::string> sorted(map.begin(), map.end());
    QStringList entries;
    for (const auto &e : sorted)
        entries << QString::fromStdString(e.first + "=" + e.second);
    return entries.join(QLatin1Char(','));
}

// Writes one line for the data's type, attributes and properties, then its parameters, then its
// children. Each level adds "  sub " to the indent, so a grandchild's line carries it twice.
inline void describeData(const ParamData &data, const QString &indent, QStringList &lines)
{
    lines << indent + "data " + QString::fromStdString(data.getDataType()) + " [" + table(data.getAttributes())
            + "] {" + table(data.getPropertyMap()) + "}";
    if (const auto *e = dynamic_cast<const ExpressionData *>(&data)) {
        // Only expression data has parameters. The upper limit is printed before the lower one,
        // and defaultValue is left out, so a difference in that field alone does not show.
        for (const PushParameter &p : e->getPushParameterList())
            lines << indent + QString("param %1 %2 %3 %4 %5")
                                  .arg(QString::fromStdString(p.expression), QString::fromStdString(p.name),
                                       QString::fromStdString(p.value))
                                  .arg(p.maxValue)
                                  .arg(p.minValue);
    }
    // Each entry is dereferenced without a test, so the list must hold no null pointers.
    for (const osg::ref_ptr<ParamData> &child : data.getParamDataList())
        describeData(*child, indent + "  sub ", lines);
}

} // namespace detail

inline void describeScene(osg::Node *node, QStringList &lines, const QString &indent = QString())
{
    if (!node)
        return;
    // Handled first and left by an early return, so the nodes that draw the dimension never reach
    // the text.
    if (auto *d = dynamic_cast<dimension::FreeEditDimension *>(node)) {
        lines << indent + "dimension " + QString::fromStdString(d->getDisplayStr()) + " | "
                + detail::numbers(d->getP1()) + " | " + detail::numbers(d->getP2()) + " | "
                + detail::numbers(d->getShowboxOffset());
        return;
    }
    if (auto *unit = dynamic_cast<BaseUnit *>(node)) {
        lines << indent + unit->className();
        if (unit->getParamData())
            detail::describeData(*unit->getParamData(), indent + "  ", lines);
        if (dynamic_cast<Panel *>(unit)) {
            osg::ComputeBoundsVisitor bounds;
            // Without the override a panel with node mask 0, such as the hidden one in
            // fixtureDesign, would be skipped and its box would stay empty. The visitor starts at
            // the panel itself, so transforms of its ancestors do not enter the numbers.
            bounds.setNodeMaskOverride(0xFFFFFFFF);
            unit->accept(bounds);
            lines << indent + "  bounds " + detail::numbers(bounds.getBoundingBox()._min) + " .. "
                    + detail::numbers(bounds.getBoundingBox()._max);
        }
    } else if (std::string(node->className()) == "Group") {
        // The class name is compared exactly, so only plain groups get here; a Geode or
        // MatrixTransform that is not a unit ends the walk along with everything below it.
        lines << indent + "Group " + QString::fromStdString(node->getName());
    } else {
        return; // geometry the units build
    }
    osg::Group *group = node->asGroup();
    // The null test on group ends the loop at once for a node that cannot have children.
    for (unsigned i = 0; group && i < group->getNumChildren(); ++i)
        describeScene(group->getChild(i), lines, indent + "  ");
}

// Entry point for callers: collects the lines of a whole tree, starting without indent. A null
// node gives an empty list.
inline QStringList describeScene(osg::Node *node)
{
    QStringList lines;
    describeScene(node, lines);
    return lines;
}

} // namespace velmor::test
