/*
 * Loads and stores the parameter schemes as one XML tree: Form elements hold Project elements,
 * which hold Key and Value pairs, and the record's nested maps follow the same levels. Reading and
 * saving both use the path in g_interfaceparasetfile. The saver builds a new document from the
 * record alone, so whatever the file holds but the record lacks is gone after a save. To change
 * one form and keep the others, read first, alter the record, then save it.
 */
#include "InterfaceParaSchemeInfo.h"

#include "SettingsXml_p.h"

#include <tinyxml2.h>

using velmor::design3d::intAttribute;

std::string InterfaceParaSchemeInfo::g_interfaceparasetfile = "./config/InterfaceParaScheme.xml";

// The pointer belongs to g_interfaceparasetfile and is good only until that string is changed.
const char *InterfaceParaSchemeInfo::interfaceparasetfile()
{
    return g_interfaceparasetfile.c_str();
}

namespace {

// A null from Attribute() must not reach std::string, so an absent attribute reads the same as one
// given as "".
std::string attributeOrEmpty(const tinyxml2::XMLElement *element, const char *name)
{
    const char *text = element->Attribute(name);
    return text ? text : std::string();
}

} // namespace

bool InterfaceParaSchemeInfo::ReadInterfaceParaSet(InterfaceParaSchemeInfo &info)
{
    info.m_forms.clear();
    tinyxml2::XMLDocument doc;
    if (!velmor::design3d::loadSettingsXml(g_interfaceparasetfile, doc))
        return false;
    for (const tinyxml2::XMLElement *form = doc.RootElement()->FirstChildElement("Form"); form;
         form = form->NextSiblingElement("Form")) {
        InterfaceFormScheme scheme;
        scheme.m_selected = intAttribute(g_interfaceparasetfile, form, "Selected", 0);
        for (const tinyxml2::XMLElement *project = form->FirstChildElement("Project"); project;
             project = project->NextSiblingElement("Project")) {
            // The id keys the project: one that is no whole number is skipped, not read as
            // project 0 over the one that is.
            const std::optional<int> id = velmor::design3d::keyAttribute(g_interfaceparasetfile, project, "id", 0);
            if (!id)
                continue;
            InterfaceProject read;
            read.m_id = *id;
            read.m_name = attributeOrEmpty(project, "Name");
            for (const tinyxml2::XMLElement *p = project->FirstChildElement("Parameter"); p;
                 p = p->NextSiblingElement("Parameter"))
                read.m_parameters[attributeOrEmpty(p, "Key")] = attributeOrEmpty(p, "Value");
            // Of two projects with one id in the same form the later replaces the earlier whole;
            // their parameters are not merged.
            scheme.m_projects[read.m_id] = std::move(read);
        }
        // A form without an Expression lands under the empty key, which SaveInterfaceParaSet()
        // leaves out of the file.
        info.m_forms[attributeOrEmpty(form, "Expression")] = std::move(scheme);
    }
    return true;
}

bool InterfaceParaSchemeInfo::SaveInterfaceParaSet(InterfaceParaSchemeInfo info)
{
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement *root = doc.NewElement("Setting");
    root->SetAttribute("Name", "界面设置");
    doc.InsertEndChild(root);
    for (const auto &[expression, scheme] : info.m_forms) {
        if (expression.empty())
            continue;
        tinyxml2::XMLElement *form = doc.NewElement("Form");
        form->SetAttribute("Expression", expression.c_str());
        // A selection of -1 in memory comes back as 0 after a save.
        form->SetAttribute("Selected", scheme.m_selected < 0 ? 0 : scheme.m_selected);
        root->InsertEndChild(form);
        for (const auto &[id, project] : scheme.m_projects) {
            tinyxml2::XMLElement *p = doc.NewElement("Project");
            p->SetAttribute("id", project.m_id);
            // An unnamed project gets a name from its id: project 3 is stored as "配置3" and bears
            // that name when read again.
            const std::string name = project.m_name.empty() ? "配置" + std::to_string(project.m_id) : project.m_name;
            p->SetAttribute("Name", name.c_str());
            form->InsertEndChild(p);
            for (const auto &[key, value] : project.m_parameters) {
                tinyxml2::XMLElement *parameter = doc.NewElement("Parameter");
                parameter->SetAttribute("Key", key.c_str());
                parameter->SetAttribute("Value", value.c_str());
                p->InsertEndChild(parameter);
            }
        }
    }
    return velmor::design3d::saveSettingsXml(doc, g_interfaceparasetfile);
}
