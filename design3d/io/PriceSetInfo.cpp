/*
 * Keeps the price settings as an XML file with one Price element per kind: panel prices by
 * material and thickness, ironware prices by name and specs, and a few single values for the rest.
 * ReadPriceSet() sends each Price to the reader of its kind, working on a copy that replaces the
 * caller's record at the end; SavePriceSet() writes the kinds from the record alone. An entry with
 * an unusable number is left out of the tables, while a single price keeps the value it had. An
 * unknown kind name stops the read with an exception.
 */
#include "PriceSetInfo.h"

#include "SettingsXml_p.h"
#include "XPath.h"
#include "view/SceneUtils.h"

#include <tinyxml2.h>

#include <limits>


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

// An absent number is 0; one that is given must be a whole number ("12元" is not 12), else
// it is refused with a warning naming the file and `number` stays as it was.
template <class T>
bool readPrice(const std::string &fileName, const tinyxml2::XMLElement *element, const char *name,
               const std::string &key, T &number)
{
    const char *text = element->Attribute(name);
    const double value = text ? velmor::design3d::settingNumber(text) : 0.0;
    // Checked as it is kept: a float price beyond a float's reach is no price.
    if (!velmor::design3d::usableSetting(fileName, key + " " + name, double(T(value)),
                                         -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), text))
        return false;
    number = T(value);
    return true;
}

void readPanelPrices(const std::string &fileName, const tinyxml2::XMLElement *price, PriceSetInfo &info)
{
    // Cleared once per Price element, so a second Panel block replaces the first instead of adding
    // to it.
    info.m_panelPrices.clear();
    for (const tinyxml2::XMLElement *m = price->FirstChildElement("Material"); m;
         m = m->NextSiblingElement("Material")) {
        const char *name = m->Attribute("Name");
        if (!name)
            continue; // names no material
        const std::string key = std::string("Material ") + name;
        double thickness = 0;
        double value = 0;
        // Both numbers must be usable before the entry is made, so a bad Value does not turn into
        // a price of 0. Thickness is part of the key: one material at 18 and at 25 has two prices,
        // and a repeated pair keeps the last.
        if (readPrice(fileName, m, "Thickness", key, thickness) && readPrice(fileName, m, "Value", key, value))
            info.m_panelPrices[{name, thickness}] = value;
    }
}

void readIronwarePrices(const std::string &fileName, const tinyxml2::XMLElement *price, PriceSetInfo &info)
{
    info.m_ironwarePrices.clear();
    for (const tinyxml2::XMLElement *p = price->FirstChildElement("Parameter"); p;
         p = p->NextSiblingElement("Parameter")) {
        const char *name = p->Attribute("Name");
        if (!name)
            continue;
        double value = 0;
        // Absent Specs read as empty, which makes a key of its own beside the same name with
        // Specs.
        if (readPrice(fileName, p, "Value", std::string("Parameter ") + name, value))
            info.m_ironwarePrices[{name, attributeOrEmpty(p, "Specs")}] = value;
    }
}

// The element is not const because findOrCreateChild() may add missing children to the loaded
// document, which is not written back. A child made that way has no Value, so a missing PanelPrice
// reads as 0, while a PanelPrice of "12元" leaves what the record had.
void readOtherPrices(const std::string &fileName, tinyxml2::XMLElement *price, PriceSetInfo &info)
{
    using tinyxml2::tixml2ex::findOrCreateChild;
    velmor::design3d::readEnumAttribute(fileName, findOrCreateChild(price, "DrawerPriceType"), "Value",
                                        info.m_drawerPriceType._to_integral(), info.m_drawerPriceType);
    readPrice(fileName, findOrCreateChild(price, "DrawerPrice"), "Value", "DrawerPrice", info.m_drawerPrice);
    readPrice(fileName, findOrCreateChild(price, "PanelPrice"), "Value", "PanelPrice", info.m_panelPrice);
    readPrice(fileName, findOrCreateChild(price, "SmallSize"), "Value", "SmallSize", info.m_smallSize);
}

// The document owns the new element, so the pointer is good only while the document lives.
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
    // A kind that has no Price in the file keeps what the caller's record held, as its table is
    // cleared only by its own reader.
    for (tinyxml2::XMLElement *price = doc.RootElement()->FirstChildElement("Price"); price;
         price = price->NextSiblingElement("Price")) {
        const char *name = price->Attribute("Name");
        if (!name)
            continue;
        // _from_string() throws for a name that is no kind, whereas a Price without a Name is
        // passed over above.
        switch (PriceType::_from_string(name)) {
        case PriceType::Panel:
            readPanelPrices(fileName, price, read);
            break;
        case PriceType::Ironware:
            readIronwarePrices(fileName, price, read);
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
    // A kind with no entries still gets its Price element: reading that back clears the table, so
    // an emptied list does not keep old prices.
    for (const PriceType kind : PriceType::_values()) {
        tinyxml2::XMLElement *price = appendChild(root, "Price");
        // This is the text ReadPriceSet() matches, so renaming a PriceType enumerator breaks files
        // already saved.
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
            // Stored as a number, Whole as 1, so the values of the enumerators must not change.
            appendChild(price, "DrawerPriceType")->SetAttribute("Value", info.m_drawerPriceType._to_integral());
            appendChild(price, "DrawerPrice")->SetAttribute("Value", floatAttributeText(info.m_drawerPrice).c_str());
            appendChild(price, "PanelPrice")->SetAttribute("Value", floatAttributeText(info.m_panelPrice).c_str());
            appendChild(price, "SmallSize")->SetAttribute("Value", floatAttributeText(info.m_smallSize).c_str());
            break;
        }
    }
    return velmor::design3d::saveSettingsXml(doc, fileName);
}
