// The panel styles of version-0 design files as the built-in outline scenes of version 1.

#include "FileConverterV1.h"
#include "PanelStyleScenes_p.h"
#include "XPath.h"

#include "SettingsXml_p.h"

#include <json/json.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace {

// Values are text and may be formulas over other parameters, as R_IN is "max(r-CT,0)"; nothing
// here works them out. The pointers are not owned: the definitions fill them with string literals.
struct SceneParameter
{
    const char *name;
    const char *value;
    const char *aName;
};

struct Point
{
    const char *x;
    const char *y;
};

// A line, or an arc by center, radius and angles (its three points carried as written).
struct Unit
{
    bool arc;
    Point a;      // line: begin; arc: center
    Point b;      // line: end
    // Null in a line, as are the two angles, so sceneText() must look at arc before it passes them
    // on.
    const char *radius;
    const char *beginAngle;
    const char *endAngle;
    Point beginPoint;
};

struct SceneDefinition
{
    const char *guid;
    const char *name;
    std::vector<SceneParameter> params;
    std::vector<Unit> units;
    bool hMirror;
};

Unit line(Point from, Point to)
{
    return Unit{false, from, to, nullptr, nullptr, nullptr, {"0", "0"}};
}

Unit arc(Point center, const char *radius, const char *begin, const char *end, Point beginPoint = {"0", "0"})
{
    return Unit{true, center, {"0", "0"}, radius, begin, end, beginPoint};
}

Json::Value point(const Point &p)
{
    Json::Value v(Json::objectValue);
    v["x"] = p.x;
    v["y"] = p.y;
    return v;
}

std::string sceneText(const SceneDefinition &definition)
{
    Json::Value scene(Json::objectValue);
    // The id inside the JSON has braces, while the shape ID that scenes() pairs with the text is
    // the bare guid.
    scene["baseInfo"]["id"] = std::string("{") + definition.guid + "}";
    scene["baseInfo"]["name"] = definition.name;
    scene["baseinfo_comment"] = "基本信息";
    scene["params_comment"] = "全局参数信息";
    scene["shapes_comment"] = "基本图形信息";
    scene["knifePaths_comment"] = "刀路信息";
    scene["knifePaths"] = Json::Value();
    Json::Value &params = scene["params"] = Json::Value(Json::arrayValue);
    for (const SceneParameter &p : definition.params) {
        Json::Value v(Json::objectValue);
        v["aName"] = p.aName;
        v["description"] = "";
        v["name"] = p.name;
        v["value"] = p.value;
        params.append(v);
    }
    Json::Value polyline(Json::objectValue);
    polyline["ShapeType"] = "polylineType";
    polyline["begin"] = point({"0", "0"});
    polyline["angle"] = "0";
    polyline["width"] = "-1";
    polyline["height"] = "-1";
    polyline["scale"] = point({"1", "1"});
    polyline["scaleType"] = "WidthHeight";
    polyline["isVMirror"] = false;
    // Lets both kick boards share kickBoardUnits(): the right one is the left one's outline with
    // this flag set.
    polyline["isHMirror"] = definition.hMirror;
    polyline["name"] = "";
    polyline["id"] = "p1";
    Json::Value &children = polyline["children"] = Json::Value(Json::arrayValue);
    // One counter serves lines and arcs, so the number in an id is the unit's place in the list: a
    // kick board gives l1, l2, a3, l4, l5, a6, l7, l8.
    int n = 0;
    for (const Unit &u : definition.units) {
        Json::Value v(Json::objectValue);
        v["subType"] = "unit";
        v["name"] = "";
        if (u.arc) {
            v["ShapeType"] = "arcType";
            v["dataType"] = "CenterAngle";
            v["center"] = point(u.a);
            v["radius"] = u.radius;
            v["beginAngle"] = u.beginAngle;
            v["endAngle"] = u.endAngle;
            v["beginPoint"] = point(u.beginPoint);
            v["centerPoint"] = point({"0", "0"});
            v["endPoint"] = point({"0", "0"});
            v["id"] = "a" + std::to_string(++n);
        } else {
            v["ShapeType"] = "lineType";
            v["begin"] = point(u.a);
            v["end"] = point(u.b);
            v["id"] = "l" + std::to_string(++n);
        }
        children.append(v);
    }
    scene["shapes"] = Json::Value(Json::arrayValue);
    // append() copies the polyline, so its children must be complete by now.
    scene["shapes"].append(polyline);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, scene);
}

// SGW, SGD and SDIS hold the cut within the panel. With w 630, DIS 600 and GW 100, SGW is
// min(max(30,0),100) = 30; with DIS 700 it is 0 and SDIS stops at 630. Only the preset GD differs
// between the two front notches.
const std::vector<SceneParameter> notchFrontParams(const char *gd)
{
    return {{"w", "630.000000", ""},
            {"h", "750.000000", ""},
            {"GW", "100", "缺宽"},
            {"GD", gd, "缺深"},
            {"DIS", "0", "左距离"},
            {"SGW", "min(max(w-DIS,0),GW)", "安全缺宽"},
            {"SGD", "min(h,GD)", "安全缺深"},
            {"SDIS", "min(w,DIS)", "安全左距离"}};
}

// R_IN is the outer radius less the board's thickness, 100 - 18 = 82; the max keeps it at 0 when
// CT exceeds r.
const std::vector<SceneParameter> kickBoardParams()
{
    return {{"w", "245", ""}, {"h", "200", ""}, {"r", "100", "圆弧半径"}, {"CT", "18", "板厚"}, {"R_IN", "max(r-CT,0)", "里面的弧"}};
}

// Outlines a band CT thick with a rounded corner. For w 245, h 200, r 100 and CT 18 the outer edge
// goes from (0,0) to (0,-100), round the center (100,-100) to (100,-200) and on to (245,-200). The
// inner edge keeps to x 18 and y -182 and bends about the same center; two short lines close the
// ends.
std::vector<Unit> kickBoardUnits()
{
    return {line({"0", "-h+r"}, {"0", "0"}),     line({"w", "-h"}, {"r", "-h"}),
            arc({"r", "-h+r"}, "r", "180", "270"), line({"0", "0"}, {"CT", "0"}),
            line({"CT", "-h+r"}, {"CT", "0"}),     arc({"r", "-h+r"}, "R_IN", "180", "270"),
            line({"w", "-h+CT"}, {"r", "-h+CT"}),  line({"w", "-h+CT"}, {"w", "-h"})};
}

// Scenes 1 to 7, made on first use.
const std::array<std::pair<std::string, std::string>, 7> &scenes()
{
    // A scene's place in the list is its number less one, and ConvertPanelStyle() chooses by
    // number, so the order must stay. An eighth scene needs the array sizes and the range check in
    // builtInPanelScene() raised together, as the array has room for seven.
    static const std::array<std::pair<std::string, std::string>, 7> all = [] {
        // The two back notches measure y from 0 to h, the other scenes from 0 to -h. The first,
        // 464 by 373 with GW and GD 100, has its inner corner at (100,273); the third, 630 by 750
        // with GD 50, has it at (100,-700).
        const std::vector<SceneDefinition> definitions = {
            {"8e16e82a-d6bf-4e16-b861-0d6fa6fca3a3", "左后缺",
             {{"w", "464.000000", ""}, {"h", "373.000000", ""}, {"GW", "100", ""}, {"GD", "100", ""}},
             {line({"0", "0"}, {"0", "h-GD"}), line({"GW", "h"}, {"w", "h"}), line({"w", "h"}, {"w", "0"}),
              line({"w", "0"}, {"0", "0"}), line({"0", "h-GD"}, {"GW", "h-GD"}), line({"GW", "h-GD"}, {"GW", "h"})},
             false},
            {"c6170137-fffe-446e-b2f4-e0a1321a0968", "右后缺",
             {{"w", "464.000000", ""}, {"h", "373.000000", ""}, {"GW", "300", ""}, {"GD", "100", ""}},
             {line({"0", "0"}, {"0", "h"}), line({"0", "h"}, {"w-GW", "h"}), line({"w", "h-GD"}, {"w", "0"}),
              line({"w", "0"}, {"0", "0"}), line({"w-GW", "h-GD"}, {"w", "h-GD"}),
              line({"w-GW", "h-GD"}, {"w-GW", "h"})},
             false},
            {"f4820bf7-73c1-42aa-b523-5ebace087e1d", "左前缺", notchFrontParams("50"),
             {line({"0", "-h+SGD"}, {"0", "0"}), line({"w", "0"}, {"w", "-h"}), line({"w", "-h"}, {"SDIS+SGW", "-h"}),
              line({"0", "-h+SGD"}, {"SDIS+SGW", "-h+SGD"}), line({"SDIS+SGW", "-h+SGD"}, {"SDIS+SGW", "-h"}),
              line({"0", "0"}, {"w", "0"})},
             false},
            {"af0186bc-7feb-4fe1-88aa-22a282c0ed50", "右前缺", notchFrontParams("150"),
             {line({"0", "-h"}, {"0", "0"}), line({"w", "0"}, {"w", "-h+SGD"}), line({"0", "-h"}, {"w-SDIS-SGW", "-h"}),
              line({"w", "-h+SGD"}, {"w-SDIS-SGW", "-h+SGD"}), line({"w-SDIS-SGW", "-h+SGD"}, {"w-SDIS-SGW", "-h"}),
              line({"0", "0"}, {"w", "0"})},
             false},
            {"2bba724a-f381-4c33-a8bd-36dc4837e37a", "四边圆弧",
             {{"w", "630.000000", ""}, {"h", "750.000000", ""}, {"r1", "30", "左上弧"}, {"r2", "40", "左下弧"},
              {"r3", "50", "右下弧"}, {"r4", "60", "右上弧"}, {"r", "30", "无效公式"}},
             {line({"0", "-r1"}, {"0", "-h+r2"}), arc({"r2", "-h+r2"}, "r2", "180", "270", {"0", "-h+r2"}),
              line({"r2", "-h"}, {"w-r3", "-h"}), arc({"w-r3", "-h+r3"}, "r3", "-90", "0", {"w-r3", "-h"}),
              line({"w", "-h+r3"}, {"w", "-r4"}), arc({"w-r4", "-r4"}, "r4", "0", "90", {"w", "-r4"}),
              line({"w-r4", "0"}, {"r1", "0"}), arc({"r1", "-r1"}, "r1", "90", "180", {"r1", "0"})},
             false},
            {"82908593-9643-41fe-8139-27d014f9193f", "左圆弧踢脚板", kickBoardParams(), kickBoardUnits(), false},
            {"ea1247a3-1560-415a-a2c7-406fad16df2e", "右圆弧踢脚板", kickBoardParams(), kickBoardUnits(), true},
        };
        std::array<std::pair<std::string, std::string>, 7> out;
        for (std::size_t i = 0; i < definitions.size(); ++i)
            out[i] = {sceneText(definitions[i]), definitions[i].guid};
        return out;
    }();
    return all;
}

// The "Value" of a child of "Property"; the selection's "null element" when the child is
// missing, with the panel and the child named.
std::string requiredValue(tinyxml2::XMLElement *property, const char *name, const std::string &panel)
{
    tinyxml2::XMLElement *child = tinyxml2::tixml2ex::findElement(property, name);
    if (!child)
        throw tinyxml2::tixml2ex::XmlException("null element: panel \"" + panel + "\" has no \"" + name + "\"");
    return tinyxml2::tixml2ex::getAttributeText(child, "Value", false);
}

} // namespace

namespace velmor::design3d {

std::pair<std::string, std::string> builtInPanelScene(int number)
{
    // ConvertPanelStyle() uses 0 for "no scene". It must be turned away before the cast below,
    // which would make a huge index of -1.
    if (number < 1 || number > 7)
        return {};
    return scenes()[static_cast<std::size_t>(number - 1)];
}

} // namespace velmor::design3d

// Works in two stages: it reads the old children and settles on a scene and its parameters, then
// edits the property. The early returns and the exceptions for missing children belong to the
// first stage, so a property that is not converted stays as it was. A converted one has lost its
// panelStyle, so a second call leaves it alone.
void FileConverterV1::ConvertPanelStyle(tinyxml2::XMLElement *property)
{
    using namespace tinyxml2::tixml2ex;
    if (!property)
        return;
    tinyxml2::XMLElement *panelStyle = findElement(property, "panelStyle");
    tinyxml2::XMLElement *styleId = findElement(property, "styleId");
    tinyxml2::XMLElement *isBevel = findElement(property, "isBevel");
    const tinyxml2::XMLElement *owner = property->Parent() ? property->Parent()->ToElement() : nullptr;
    if (!panelStyle || !owner || std::string(owner->Name()) != "Panel")
        return;
    const char *ownerName = owner->Attribute("Name");
    const std::string panel = ownerName ? ownerName : "";
    const auto number = [](const std::string &text) {
        return static_cast<int>(velmor::design3d::leadingCNumber(text.c_str(), 0.0));
    };
    const int style = number(getAttributeText(panelStyle, "Value", false));
    const int bevel = isBevel ? number(getAttributeText(isBevel, "Value", false)) : 0;
    std::map<std::string, std::string> parameters;
    int scene = 0;
    // Returns before styleId is looked at: with style 0 even 590 or 591 brings no scene.
    if (style == 0)
        return;
    if (style == 1) {
        scene = 5;
        for (const char *name : {"r1", "r2", "r3", "r4"}) {
            tinyxml2::XMLElement *child = findElement(property, name);
            parameters[name] = child ? getAttributeText(child, "Value", false) : std::string("0");
        }
    } else if (style == 2) {
        const std::string lenA = requiredValue(property, "lenA", panel);
        const std::string lenB = requiredValue(property, "lenB", panel);
        if (lenA.empty() || lenB.empty())
            return;
        const std::string lDir = requiredValue(property, "lDir", panel);
        // With a bevel no notch scene is chosen, and the panel is converted only if styleId below
        // names one. An lDir outside the table ends the same way.
        if (bevel == 0) {
            static const std::map<std::string, int> byDirection{{"0", 1}, {"3", 2}, {"1", 3}, {"2", 4}};
            const auto it = byDirection.find(lDir);
            scene = it == byDirection.end() ? 0 : it->second;
        }
        // The parentheses keep a length that is itself a sum together: lenA "300+20" gives
        // "D-(300+20)", where without them the 20 would be added. That is the form for lDir 0 and
        // 3; other directions get "D-(300+20)+CT".
        parameters["GD"] = (lDir == "0" || lDir == "3") ? "D-(" + lenA + ")" : "D-(" + lenA + ")+CT";
        parameters["GW"] = "W-(" + lenB + ")-2*CT";
    }
    if (styleId) {
        const int id = number(getAttributeText(styleId, "Value", false));
        // These ids win over the scene chosen by style, but what was gathered above stays: a style
        // 2 panel with 590 gets shape_GD and shape_GW beside shape_CT and shape_r.
        if (id == 590 || id == 591) {
            scene = id == 590 ? 6 : 7;
            parameters["CT"] = requiredValue(property, "gd", panel);
            parameters["r"] = requiredValue(property, "radius", panel);
        }
    }
    if (scene == 0)
        return;
    // Must come after the last read that can throw or return; panelStyle points to nothing from
    // here on.
    property->DeleteChild(panelStyle);
    const auto set = [property](const std::string &name, const std::string &value) {
        findOrCreateChild(property, name.c_str())->SetAttribute("Value", value.c_str());
    };
    for (const auto &entry : parameters)
        set("shape_" + entry.first, entry.second);
    const auto &chosen = velmor::design3d::builtInPanelScene(scene);
    set("scenedata", chosen.first);
    set("shapeID", chosen.second);
}
