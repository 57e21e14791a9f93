/*
 * Loads and saves the hole-set settings as XML and answers lookups on the loaded record. Reading
 * fills the caller's record in place: first the connector models, then the general layout
 * settings, then the layouts with their rules by joint length, so whatever the file leaves out or
 * gives out of range falls back to a value already there or to a default. Saving writes the whole
 * record anew, and getRules() picks a panel kind's rules through a chain of fallbacks.
 */
#include "ConfigInfo.h"

#include "io/SettingsXml_p.h"
#include "io/XPath.h"
#include "view/SceneUtils.h"

#include <osg/Notify>
#include <tinyxml2.h>

using velmor::design3d::intAttribute;
using velmor::design3d::usableSetting;

// Used by both ReadConfigInfo() and SaveConfigInfo() when they are given an empty path, so
// changing it redirects both.
std::string ConfigInfo::g_holesetfile = "./config/holeset.xml";

// The pointer refers to g_holesetfile's own buffer and is good only until that string is changed.
const char *ConfigInfo::holesetfile()
{
    return g_holesetfile.c_str();
}

namespace {

// The kinds that have a "Model" element, in the file's order.
constexpr IronwareType::_enumerated kModelKinds[] = {
    IronwareType::TripleConnection, IronwareType::ComboConnection, IronwareType::MovablePin,
    IronwareType::WoodenTenon,      IronwareType::LaMiLuoConnection, IronwareType::UConnection,
    IronwareType::TConnection,
};

// The kind's "Model": by its English name, else its Chinese one as written here (UTF-8)
// or by earlier installs (GBK). Names are compared in code, not spliced into a path.
const tinyxml2::XMLElement *modelElement(tinyxml2::XMLElement *root, IronwareType kind)
{
    const std::string english = kind._to_string();
    if (const tinyxml2::XMLElement *found =
            tinyxml2::tixml2ex::findElement(root, "Model[@Name='" + english + "']"))
        return found;
    // SaveConfigInfo() writes this same toChs() text as the model's name, so files it saved are
    // matched by the loop below rather than by the English lookup above.
    const std::string utf8 = osgUtilEx::toChs(kind);
    const std::string gbk = osgUtilEx::UTF8_To_string(utf8);
    for (const tinyxml2::XMLElement *model = root->FirstChildElement("Model"); model;
         model = model->NextSiblingElement("Model")) {
        // A model without a "Name" gives null here and is passed over.
        const char *name = model->Attribute("Name");
        if (name && (utf8 == name || gbk == name))
            return model;
    }
    return nullptr;
}

IronwareType ruleType(const std::string &path, const tinyxml2::XMLElement *parameter)
{
    // The text form decides whenever it is present, in any letter case. Unknown text gives
    // TripleConnection at once, without a look at the numeric "ConnectionType".
    if (const char *text = parameter->Attribute("ConnectionTypeStr")) {
        if (const auto type = IronwareType::_from_string_nocase_nothrow(text))
            return *type;
        return IronwareType::TripleConnection;
    }
    // The number tells just two kinds apart: 1 gives LaMiLuoConnection, any other value
    // TripleConnection.
    if (parameter->Attribute("ConnectionType"))
        return intAttribute(path, parameter, "ConnectionType", 0) == 1 ? IronwareType::LaMiLuoConnection
                                                                 : IronwareType::TripleConnection;
    osg::notify(osg::INFO) << "没有找到配置项ConnectionType或ConnectionTypeStr" << std::endl;
    return IronwareType::TripleConnection;
}

tinyxml2::XMLElement *appendChild(tinyxml2::XMLNode *parent, const char *name)
{
    // GetDocument() on a document returns the document itself, so this also makes the root
    // element. The document owns the child; callers must not delete it.
    tinyxml2::XMLElement *child = parent->GetDocument()->NewElement(name);
    parent->InsertEndChild(child);
    return child;
}

} // namespace

ConnectionInfo *ConfigInfo::getConnectionInfo(const IronwareType &type)
{
    // The cast is sound because this object is not const here; it lets both overloads share one
    // switch. The pointer refers to a member, so it lives as long as this record.
    return const_cast<ConnectionInfo *>(static_cast<const ConfigInfo *>(this)->getConnectionInfo(type));
}

const ConnectionInfo *ConfigInfo::getConnectionInfo(const IronwareType &type) const
{
    switch (type._to_integral()) {
    case IronwareType::TripleConnection:
        return &triple;
    case IronwareType::ComboConnection:
        return &combo;
    case IronwareType::MovablePin:
        return &movablePin;
    case IronwareType::WoodenTenon:
        return &woodenTenon;
    case IronwareType::LaMiLuoConnection:
        return &laMiLuo;
    case IronwareType::UConnection:
        return &uConnection;
    case IronwareType::DoubleTripleConnection:
        return &doubleTriple;
    case IronwareType::TConnection:
        return &tConnection;
    default:
        return nullptr;
    }
}

IronSetupRules ConfigInfo::getRules(PanelType type) const
{
    // Layouts are keyed by the enum's own name. A layout that is found ends the search even when
    // its rule table is empty; for a kind with no layout, "qitaban" is tried next, then for
    // instance "DefaultConfig".
    auto found = layouts.find(type._to_string());
    if (found == layouts.end() && type != +PanelType::qitaban)
        found = layouts.find("qitaban");
    if (found == layouts.end())
        found = layouts.find(configKind._to_string());
    // The rules are returned as a copy and without the layout's spacing, which is the first half
    // of the pair.
    return found == layouts.end() ? IronSetupRules() : found->second.second;
}

bool ConfigInfo::ReadConfigInfo(ConfigInfo &info, std::string path)
{
    if (path.empty())
        path = g_holesetfile;
    // The document is given the address of path below, so path has to outlive it; as a parameter
    // it does.
    tinyxml2::XMLDocument doc;
    if (!velmor::design3d::loadSettingsXml(path, doc))
        return false;
    tinyxml2::XMLElement *root = doc.RootElement();
    // The models' warnings name the file, as the layouts' do.
    doc.SetUserData(&path);

    // The result is used without a null check, so a kind added to kModelKinds also needs its case
    // in getConnectionInfo(). A kind with no model in the file keeps the values it had.
    for (const IronwareType kind : kModelKinds) {
        if (const tinyxml2::XMLElement *model = modelElement(root, kind))
            info.getConnectionInfo(kind)->fromXML(model);
    }

    // A file without a "LayoutSet" still counts as read: the models are taken and the layout
    // settings stay as they were.
    const tinyxml2::XMLElement *layoutSet = root->FirstChildElement("LayoutSet");
    if (!layoutSet)
        return true;
    info.configKind = layoutSet->BoolAttribute("isDefault", true) ? LayoutConfigKind::DefaultConfig
                                                                  : LayoutConfigKind::CupboardConfig;
    velmor::design3d::readEnumAttribute(path, layoutSet, "Plywood", 0, info.plywoodType);
    info.direction = intAttribute(path, layoutSet, "direction", 1) != 0;
    // The grid steps every layout; a step that does not move on places nothing.
    const int grid = intAttribute(path, layoutSet, "Dis", 32);
    // Has to be settled before the layouts are read, since each falls back on it. With "Dis" at 0
    // a fresh record keeps 32.
    if (usableSetting(path, "LayoutSet Dis", grid, 1))
        info.distance = grid;

    for (const tinyxml2::XMLElement *layout = layoutSet->FirstChildElement("Layout"); layout;
         layout = layout->NextSiblingElement("Layout")) {
        const char *type = layout->Attribute("Type");
        const std::string where = std::string("Layout ") + (type ? type : "");
        int spacing = intAttribute(path, layout, "Dis", info.distance);
        // With 32 set above, a layout whose own "Dis" is 0 gets 32 as well.
        if (!usableSetting(path, where + " Dis", spacing, 1))
            spacing = info.distance;
        IronSetupRules rules;
        for (const tinyxml2::XMLElement *parameter = layout->FirstChildElement("Parameter"); parameter;
             parameter = parameter->NextSiblingElement("Parameter")) {
            IronSetupRule rule;
            rule.connectionType = ruleType(path, parameter);
            // A rule read without "Center" is not centred, although a default-built IronSetupRule
            // is.
            rule.center = parameter->BoolAttribute("Center", false);
            const std::optional<int> given = velmor::design3d::keyAttribute(path, parameter, "Length", 0);
            if (!given)
                continue;
            const int length = *given;
            const std::string at = where + " Length " + std::to_string(length) + " ";
            // Counts and margins below zero lay nothing out (or outside the joint): the
            // rule keeps its default there; a length below 1 is no joint and no rule.
            const auto take = [&](const char *key, int &field) {
                // The field's present value doubles as the fallback for a missing attribute. The
                // rule is fresh, so a "Margin" of -5 leaves 0.
                const int value = intAttribute(path, parameter, key, field);
                if (usableSetting(path, at + key, value, 0))
                    field = value;
            };
            take("MarginEnd", rule.marginEnd);
            take("Margin", rule.margin);
            take("WoodenTenon", rule.woodenTenon);
            take("ConnectionCount", rule.connectionCount);
            // If a length is repeated within a layout, the last entry wins.
            if (usableSetting(path, where + " Length", length, 1))
                rules[length] = rule;
        }
        // Replaces an earlier layout of the same type as a whole, rules included; types that the
        // file does not name keep what the record already held.
        info.layouts[type ? type : ""] = {spacing, std::move(rules)};
    }
    return true;
}

bool ConfigInfo::SaveConfigInfo(ConfigInfo info, std::string path)
{
    if (path.empty())
        path = g_holesetfile;
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement *root = appendChild(&doc, "Setting");
    root->SetAttribute("Name", "孔位设置");

    tinyxml2::XMLElement *layoutSet = appendChild(root, "LayoutSet");
    layoutSet->SetAttribute("isDefault", info.configKind == +LayoutConfigKind::DefaultConfig);
    layoutSet->SetAttribute("Plywood", info.plywoodType._to_integral());
    layoutSet->SetAttribute("direction", info.direction ? 1 : 0);
    layoutSet->SetAttribute("Dis", info.distance);
    for (const auto &[type, layout] : info.layouts) {
        // ReadConfigInfo() stores a layout without a "Type" under the empty key; such an entry is
        // not written back.
        if (type.empty())
            continue;
        tinyxml2::XMLElement *element = appendChild(layoutSet, "Layout");
        element->SetAttribute("Type", type.c_str());
        element->SetAttribute("Dis", layout.first);
        for (const auto &[length, rule] : layout.second) {
            // Reading drops lengths below 1, so they are not written either.
            if (length < 1)
                continue;
            tinyxml2::XMLElement *parameter = appendChild(element, "Parameter");
            parameter->SetAttribute("Length", length);
            // Both forms are written, but ruleType() reads the text first. That is what brings
            // back kinds such as WoodenTenon, which the number alone would turn into one of two
            // kinds.
            parameter->SetAttribute("ConnectionType", rule.connectionType._to_integral());
            parameter->SetAttribute("ConnectionTypeStr", rule.connectionType._to_string());
            parameter->SetAttribute("ConnectionCount", rule.connectionCount);
            parameter->SetAttribute("WoodenTenon", rule.woodenTenon);
            parameter->SetAttribute("Margin", rule.margin);
            parameter->SetAttribute("MarginEnd", rule.marginEnd);
            parameter->SetAttribute("Center", rule.center);
        }
    }

    for (const IronwareType kind : kModelKinds) {
        tinyxml2::XMLElement *model = appendChild(root, "Model");
        model->SetAttribute("Name", osgUtilEx::toChs(kind).c_str());
        // As in reading, each kind listed in kModelKinds must have a record here, or this
        // dereferences null.
        info.getConnectionInfo(kind)->toXML(model);
    }
    return velmor::design3d::saveSettingsXml(doc, path);
}

ConnectIronwareStyle GetConnectIronwareStyle(const PanelType &type)
{
    switch (type._to_integral()) {
    case PanelType::zuoceban:
    case PanelType::youceban:
    case PanelType::dingban:
    case PanelType::diban:
    case PanelType::cengban:
        return ConnectIronwareStyle::LeftRight;
    // A panel kind not listed above takes connectors on all sides, and so will a newly added one
    // until it gets a case.
    default:
        return ConnectIronwareStyle::AllSides;
    }
}
