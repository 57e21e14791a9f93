#include "PriceSetInfo.h"

#include "SettingsXml_p.h"
#include "XPath.h"
#include "view/SceneUtils.h"

#include <tinyxml2.h>

using velmor::design3d::numberAttribute;
using velmor::design3d::intAttribute;

std::string PriceSetInfo::g_pricesetfile = "./config/priceset.xml";

const char *PriceSetInfo::pricesetfile()
{
    return g_pricesetfile.c_str();
}

namespace {

std::string attributeOrEmpty(const tinyxml2::XMLElement *element, const char *name)
{
    const char *text = element->Attribute(name);
    return text ? text : std::string();
}

void readPanelPrices(const tinyxml2::XMLElement *price, PriceSetInfo &info)
{
    info.m_panelPrices.clear();
    for (const tinyxml2::XMLElement *m = price->FirstChildElement("Material"); m;
         m = m->NextSiblingElement("Material")) {
        const char *name = m->Attribute("Name");
        if (!name)
            continue; // names no material
        info.m_panelPrices[{name, numberAttribute(m, "Thickness", 0)}] = numberAttribute(m, "Value", 0);
    }
}

void readIronwarePrices(const tinyxml2::XMLElement *price, PriceSetInfo &info)
{
    info.m_ironwarePrices.clear();
    for (const tinyxml2::XMLElement *p = price->FirstChildElement("Parameter"); p;
         p = p->NextSiblingElement("Parameter")) {
        const char *name = p->Attribute("Name");
        if (!name)
            continue;
        info.m_ironwarePrices[{name, attributeOrEmpty(p, "Specs")}] = numberAttribute(p, "Value", 0);
    }
}

void readOtherPrices(const std::string &fileName, tinyxml2::XMLElement *price, PriceSetInfo &info)
{
    using tinyxml2::tixml2ex::findOrCreateChild;
    const int method = intAttribute(fileName, findOrCreateChild(price, "DrawerPriceType"), "Value", 0);
    info.m_drawerPriceType = QuotationMethod::_from_integral(method);
    info.m_drawerPrice = static_cast<float>(numberAttribute(findOrCreateChild(price, "DrawerPrice"), "Value", 0));
    info.m_panelPrice = static_cast<float>(numberAttribute(findOrCreateChild(price, "PanelPrice"), "Value", 0));
    info.m_smallSize = static_cast<float>(numberAttribute(findOrCreateChild(price, "SmallSize"), "Value", 0));
}

tinyxml2::XMLElement *appendChild(tinyxml2::XMLElement *parent, const char *name)
{
    tinyxml2::XMLElement *child = parent->GetDocument()->NewElement(name);
    parent->InsertEndChild(child);
    return child;
}

} // namespace

bool PriceSetInfo::ReadPriceSet(PriceSetInfo &info, std::string fileName)
{
    if (fileName.empty())
        fileName = g_pricesetfile;
    tinyxml2::XMLDocument doc;
    if (!velmor::design3d::loadSettingsXml(fileName, doc))
        return false;
    // Read into a copy: a bad entry throws and must not leave half a record behind.
    PriceSetInfo read = info;
    for (tinyxml2::XMLElement *price = doc.RootElement()->FirstChildElement("Price"); price;
         price = price->NextSiblingElement("Price")) {
        const char *name = price->Attribute("Name");
        if (!name)
            continue;
        switch (PriceType::_from_string(name)) {
        case PriceType::Panel:
            readPanelPrices(price, read);
            break;
        case PriceType::Ironware:
            readIronwarePrices(price, read);
            break;
        case PriceType::Other:
            readOtherPrices(fileName, price, read);
            break;
        }
    }
    info = std::move(read);
    return true;
}

bool PriceSetInfo::SavePriceSet(PriceSetInfo info, std::string fileName)
{
    if (fileName.empty())
        fileName = g_pricesetfile;
    using velmor::design3d::floatAttributeText;
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement *root = doc.NewElement("Setting");
    root->SetAttribute("Name", "报价设置");
    doc.InsertEndChild(root);
    for (const PriceType kind : PriceType::_values()) {
        tinyxml2::XMLElement *price = appendChild(root, "Price");
        price->SetAttribute("Name", kind._to_string());
        switch (kind) {
        case PriceType::Panel:
            for (const auto &[key, value] : info.m_panelPrices) {
                tinyxml2::XMLElement *m = appendChild(price, "Material");
                m->SetAttribute("Name", key.first.c_str());
                m->SetAttribute("Thickness", osgUtilEx::doubleToStr(key.second, 2).c_str());
                m->SetAttribute("Value", osgUtilEx::doubleToStr(value, 2).c_str());
            }
            break;
        case PriceType::Ironware:
            for (const auto &[key, value] : info.m_ironwarePrices) {
                tinyxml2::XMLElement *p = appendChild(price, "Parameter");
                p->SetAttribute("Name", key.first.c_str());
                p->SetAttribute("Specs", key.second.c_str());
                p->SetAttribute("Value", osgUtilEx::doubleToStr(value, 2).c_str());
            }
            break;
        case PriceType::Other:
            appendChild(price, "DrawerPriceType")->SetAttribute("Value", info.m_drawerPriceType._to_integral());
            appendChild(price, "DrawerPrice")->SetAttribute("Value", floatAttributeText(info.m_drawerPrice).c_str());
            appendChild(price, "PanelPrice")->SetAttribute("Value", floatAttributeText(info.m_panelPrice).c_str());
            appendChild(price, "SmallSize")->SetAttribute("Value", floatAttributeText(info.m_smallSize).c_str());
            break;
        }
    }
    return velmor::design3d::saveSettingsXml(doc, fileName);
}
