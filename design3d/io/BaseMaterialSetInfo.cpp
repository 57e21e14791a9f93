/*
 * Keeps a flat XML list of material names, one child element per name with the text in its Value
 * attribute; reading and saving both fall back to g_basematerialsetfile when the path is empty.
 */
#include "BaseMaterialSetInfo.h"

#include "SettingsXml_p.h"

#include <tinyxml2.h>

std::string BaseMaterialSetInfo::g_basematerialsetfile = "./config/basematerialset.xml";

const char *BaseMaterialSetInfo::basematerialsetfile()
{
    return g_basematerialsetfile.c_str();
}

bool BaseMaterialSetInfo::ReadBaseMaterialSet(BaseMaterialSetInfo &info, std::string fileName)
{
    if (fileName.empty())
        fileName = g_basematerialsetfile;
    tinyxml2::XMLDocument doc;
    if (!velmor::design3d::loadSettingsXml(fileName, doc))
        return false;
    info.m_baseMaterials.clear();
    // Children of any element name are taken, in file order; one without Value is passed over, not
    // treated as an error.
    for (const tinyxml2::XMLElement *entry = doc.RootElement()->FirstChildElement(); entry;
         entry = entry->NextSiblingElement()) {
        if (const char *value = entry->Attribute("Value"))
            info.m_baseMaterials.emplace_back(value);
    }
    return true;
}

bool BaseMaterialSetInfo::SaveBaseMaterialSet(BaseMaterialSetInfo info, std::string fileName)
{
    if (fileName.empty())
        fileName = g_basematerialsetfile;
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement *root = doc.NewElement("Setting");
    root->SetAttribute("Name", "基材设置");
    doc.InsertEndChild(root);
    for (const std::string &name : info.m_baseMaterials) {
        // Empty names are not written, so a list of "A", "" and "B" reads back as "A" and "B".
        if (name.empty())
            continue;
        tinyxml2::XMLElement *entry = doc.NewElement("BaseMaterial");
        entry->SetAttribute("Value", name.c_str());
        root->InsertEndChild(entry);
    }
    return velmor::design3d::saveSettingsXml(doc, fileName);
}
