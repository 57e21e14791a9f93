#pragma once
// Cabinets built from their descriptions, as a design file holds them: the small one
// ("柜1") for values worked out by hand, the large one for measurements.
//
// Small cabinet, W 600, D 400, H 720, CT 18; x to the right, y from the front (0) to the
// back (400), z up. A lying panel's outline runs back from its position (y pos-depth..pos),
// an upright's forward (y pos..pos+depth), a front-to-back one's thickness backwards:
//   左侧板  x 0..18,    y 0..400, z 0..720   (720 × 400, "zuoceban")
//   右侧板  x 582..600, y 0..400, z 0..720   ("youceban")
//   顶板    x 18..582,  y 0..400, z 702..720 (564 × 400, "dingban")
//   底板    x 18..582,  y 0..400, z 0..18    ("diban")
//   层板    x 18..582,  y 20..400, z 351..369 (564 × 380, "cengban", IronwareType "MovablePin")
//   门组    a door group of style 1 before the front (y -18..0): two doors of 300 × 720
//           ("menban"), two hinges each.

#include "model/Cupboard.h"
#include "model/DoorGroup.h"
#include "model/ExpressionData.h"
#include "model/ParamData.h"
#include "model/PushParameter.h"
#include "model/UnitGroup.h"
#include "panel/Panel.h"

#include <osg/Group>

#include <string>

namespace velmor::test {

inline PushParameter cabinetParameter(const std::string &expression, const std::string &value)
{
    PushParameter p;
    p.expression = expression;
    p.value = value;
    p.defaultValue = std::stof(value);
    return p;
}

// The start of every fixture cabinet: its name, W, D and H, CT (18 unless given) and the
// base material. The caller adds the panels and rebuilds.
inline ExpressionData *cabinetData(Cupboard *cabinet, const std::string &name, const std::string &w,
                                   const std::string &d, const std::string &h, const std::string &ct = "18")
{
    ExpressionData *data = cabinet->getorCreateParamData();
    data->setName(name);
    data->setPushParameterList({cabinetParameter("W", w), cabinetParameter("D", d), cabinetParameter("H", h),
                                cabinetParameter("CT", ct)});
    data->setProperty("baseMaterial", std::string("颗粒板"));
    return data;
}

struct PanelPlace
{
    std::string name;
    std::string type;      // PanelType name
    std::string direction; // "X": upright across x, "Y": front to back, "Z": lying
    std::string x, y, z;   // formulas of the cabinet's parameters
    std::string width, depth, height;
};

inline osg::ref_ptr<ParamData> panelData(const PanelPlace &place)
{
    osg::ref_ptr<ParamData> d = new ParamData("Panel");
    d->setName(place.name);
    d->setProperty("PanelType", place.type);
    d->setProperty("direction", place.direction);
    d->setProperty("pos_x", place.x);
    d->setProperty("pos_y", place.y);
    d->setProperty("pos_z", place.z);
    d->setProperty("width", place.width);
    d->setProperty("depth", place.depth);
    d->setProperty("height", place.height);
    d->setProperty("baseMaterial", std::string("颗粒板"));
    return d;
}

inline osg::ref_ptr<ParamData> hingeData(float x, float z)
{
    osg::ref_ptr<ParamData> d = new ParamData("ConnectIronware");
    d->setName("铰链");
    d->setProperty("IronwareType", std::string("Hinge"));
    d->setProperty("pos_x", x);
    d->setProperty("pos_y", 0.0f);
    d->setProperty("pos_z", z);
    d->setProperty("width", 48.0f);
    d->setProperty("depth", 12.0f);
    d->setProperty("height", 48.0f);
    return d;
}

inline osg::ref_ptr<ParamData> doorGroupData()
{
    osg::ref_ptr<ExpressionData> group = new ExpressionData("DoorGroup");
    group->setName("门组");
    group->setProperty("pos_x", std::string("0"));
    group->setProperty("pos_y", std::string("-18"));
    group->setProperty("pos_z", std::string("0"));
    group->setProperty("width", std::string("600"));
    group->setProperty("depth", std::string("18"));
    group->setProperty("height", std::string("720"));
    group->setProperty("doorStyle", std::string("1"));
    group->setProperty("baseMaterial", std::string("颗粒板"));
    group->addParamData(panelData({"左门", "menban", "+Y", "0", "0", "0", "300", "18", "720"}).get());
    group->addParamData(panelData({"右门", "menban", "+Y", "300", "0", "0", "300", "18", "720"}).get());
    for (float x : {24.0f, 576.0f})
        for (float z : {100.0f, 620.0f})
            group->addParamData(hingeData(x, z).get());
    return group;
}

// The small cabinet "柜1", rebuilt; other depths and boards for the edge cases.
inline osg::ref_ptr<Cupboard> smallCabinet(bool withDoors = true, const std::string &depth = "400",
                                           const std::string &board = "18")
{
    osg::ref_ptr<Cupboard> cabinet = new Cupboard;
    ExpressionData *data = cabinetData(cabinet.get(), "柜1", "600", depth, "720", board);
    data->addParamData(panelData({"左侧板", "zuoceban", "X", "0", "0", "0", "CT", "D", "H"}).get());
    data->addParamData(panelData({"右侧板", "youceban", "X", "W-CT", "0", "0", "CT", "D", "H"}).get());
    data->addParamData(panelData({"顶板", "dingban", "Z", "CT", "D", "H-CT", "W-2*CT", "D", "CT"}).get());
    data->addParamData(panelData({"底板", "diban", "Z", "CT", "D", "0", "W-2*CT", "D", "CT"}).get());
    osg::ref_ptr<ParamData> shelf = panelData({"层板", "cengban", "Z", "CT", "D", "351", "W-2*CT", "D-20", "CT"});
    shelf->setProperty("IronwareType", std::string("MovablePin"));
    data->addParamData(shelf.get());
    if (withDoors)
        data->addParamData(doorGroupData().get());
    cabinet->rebuild();
    return cabinet;
}

// "柜2", W 600, D 400, H 1100, no doors, placed as the model places a cabinet (its body
// from the open front at y -400 back to y 0): sides (x 0..18, 582..600), top (z 1082..1100),
// bottom (z 0..18), back (x 18..582, y -18..0, z 18..1082) and two shelves of depth 380
// (y -380..0; z 518..536 and 818..836): gaps along z of 500, 282 and 246.
inline osg::ref_ptr<Cupboard> shelvedCabinet()
{
    osg::ref_ptr<Cupboard> cabinet = new Cupboard;
    ExpressionData *data = cabinetData(cabinet.get(), "柜2", "600", "400", "1100");
    data->addParamData(panelData({"左侧板", "zuoceban", "X", "0", "-D", "0", "CT", "D", "H"}).get());
    data->addParamData(panelData({"右侧板", "youceban", "X", "W-CT", "-D", "0", "CT", "D", "H"}).get());
    data->addParamData(panelData({"顶板", "dingban", "Z", "CT", "0", "H-CT", "W-2*CT", "D", "CT"}).get());
    data->addParamData(panelData({"底板", "diban", "Z", "CT", "0", "0", "W-2*CT", "D", "CT"}).get());
    data->addParamData(panelData({"背板", "beiban", "Y", "CT", "-CT", "CT", "W-2*CT", "CT", "H-2*CT"}).get());
    data->addParamData(panelData({"层板1", "cengban", "Z", "CT", "0", "518", "W-2*CT", "D-20", "CT"}).get());
    data->addParamData(panelData({"层板2", "cengban", "Z", "CT", "0", "818", "W-2*CT", "D-20", "CT"}).get());
    cabinet->rebuild();
    return cabinet;
}

// Eight bays of 600 between nine uprights ("liban"), twelve shelves a bay, top, bottom
// and back: about 120 panels, W 4818, D 600, H 2400, CT 18.
inline osg::ref_ptr<Cupboard> largeCabinet()
{
    osg::ref_ptr<Cupboard> cabinet = new Cupboard;
    ExpressionData *data = cabinetData(cabinet.get(), "大柜", "4818", "600", "2400");
    for (int i = 0; i <= 8; ++i)
        data->addParamData(panelData({"立板" + std::to_string(i + 1), "liban", "X", std::to_string(i * 600), "0",
                                      "CT", "CT", "D-CT", "H-2*CT"})
                               .get());
    data->addParamData(panelData({"顶板", "dingban", "Z", "0", "D-CT", "H-CT", "W", "D-CT", "CT"}).get());
    data->addParamData(panelData({"底板", "diban", "Z", "0", "D-CT", "0", "W", "D-CT", "CT"}).get());
    data->addParamData(panelData({"背板", "beiban", "Y", "0", "D-CT", "0", "W", "CT", "H"}).get());
    for (int bay = 0; bay < 8; ++bay) {
        for (int s = 1; s <= 12; ++s) {
            osg::ref_ptr<ParamData> shelf =
                panelData({"层板" + std::to_string(bay + 1) + "-" + std::to_string(s), "cengban", "Z",
                           std::to_string(bay * 600 + 18), "D-CT", std::to_string(s * 180), "582", "D-CT", "CT"});
            shelf->setProperty("IronwareType", std::string("MovablePin"));
            data->addParamData(shelf.get());
        }
    }
    cabinet->rebuild();
    return cabinet;
}

// A cabinet under a root group, as a scene holds it (world matrices need a root).
inline osg::ref_ptr<osg::Group> sceneOf(osg::Node *cabinet)
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(cabinet);
    return root;
}

} // namespace velmor::test
