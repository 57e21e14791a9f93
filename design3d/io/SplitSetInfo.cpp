/*
 * Loads and saves the split settings as one XML document, with an "Edge" part holding an entry per
 * panel kind and type and a "Baiting" part holding one child per allowance. Both directions walk
 * the same table of names and members for the allowances, so they agree on the element names.
 * Reading merges into the record it is given, so defaults have to be in place beforehand; saving
 * builds a new document from the whole record.
 */
#include "SplitSetInfo.h"

#include "SettingsXml_p.h"
#include "view/SceneUtils.h"

#include "common/NumberText.h"

#include <tinyxml2.h>

#include <limits>

// Reading and saving both fall back to this path when given an empty name, so changing it
// redirects the two together.
std::string SplitSetInfo::g_splitsetfile = "./config/splitset.xml";

// The pointer refers to the text of g_splitsetfile and is valid only until that string is changed.
const char *SplitSetInfo::splitsetfile()
{
    return g_splitsetfile.c_str();
}

namespace {

// Ties an element name to a member of the record, so that one loop can handle all the allowances.
// The gap flag marks those that may not be negative.
struct BaitingValue
{
    const char *name;
    float SplitSetInfo::*field;
    bool gap;
};

// An allowance added here is both read and saved; the order is that of the elements in the saved
// file.
constexpr BaitingValue kBaiting[] = {
    {"Hside", &SplitSetInfo::m_hside, true},     {"Hback", &SplitSetInfo::m_hback, true},
    {"Vside", &SplitSetInfo::m_vside, true},     {"Vback", &SplitSetInfo::m_vback, true},
    {"Prep", &SplitSetInfo::m_prep, true},       {"Mlength", &SplitSetInfo::m_mlength, false},
    {"Mwidth", &SplitSetInfo::m_mwidth, false},
};

} // namespace

bool SplitSetInfo::ReadSplitSet(SplitSetInfo &info, std::string fileName)
{
    if (fileName.empty())
        fileName = g_splitsetfile;
    tinyxml2::XMLDocument doc;
    if (!velmor::design3d::loadSettingsXml(fileName, doc))
        return false;
    const tinyxml2::XMLElement *root = doc.RootElement();

    if (const tinyxml2::XMLElement *edge = root->FirstChildElement("Edge")) {
        for (const tinyxml2::XMLElement *entry = edge->FirstChildElement(); entry;
             entry = entry->NextSiblingElement()) {
            const char *name = entry->Attribute("Name");
            if (!name)
                continue; // an entry without a panel kind names nothing
            // The type is half of the map key, so an entry that yields none is skipped whole.
            const std::optional<int> given = velmor::design3d::keyAttribute(fileName, entry, "type", 0);
            if (!given)
                continue;
            const int type = *given;
            // Read as floats, as the file's writers meant them. A band thinner than nothing
            // or no number at all is refused; the entry keeps what it had.
            std::pair<double, double> &kept = info.m_edges[{name, type}];
            const std::string key = std::string("Edge ") + name + " type " + std::to_string(type);
            // An absent band is none; one that is given must be a number.
            const auto band = [entry](const char *key) {
                const char *text = entry->Attribute(key);
                // Narrowing to float shows in the stored double: "0.8" is kept as about
                // 0.800000012. An absent attribute goes on as 0, which is not the same as a
                // refused value.
                return static_cast<float>(text ? velmor::design3d::settingNumber(text) : 0.0);
            };
            const double valB = band("val_b");
            const double valH = band("val_h");
            // Each band is judged alone, so a refused val_b does not stop val_h. For a key not
            // seen before, a refused value stays at the 0 that the map lookup created; for a
            // repeated key, the later usable value wins.
            if (velmor::design3d::usableSetting(fileName, key + " val_b", valB, 0,
                                                std::numeric_limits<double>::max(), entry->Attribute("val_b")))
                kept.first = valB;
            if (velmor::design3d::usableSetting(fileName, key + " val_h", valH, 0,
                                                std::numeric_limits<double>::max(), entry->Attribute("val_h")))
                kept.second = valH;
        }
    }
    if (const tinyxml2::XMLElement *baiting = root->FirstChildElement("Baiting")) {
        for (const BaitingValue &value : kBaiting) {
            const tinyxml2::XMLElement *child = baiting->FirstChildElement(value.name);
            if (!child || !child->GetText())
                continue; // nothing said: the value stays
            // The lower limit for a value that is no gap is minus max(), the lowest finite double;
            // min() would be the smallest positive one and refuse 0.
            const float number = static_cast<float>(velmor::design3d::settingNumber(child->GetText()));
            // Gaps and the pre-milling allowance take from the panel: a negative one would
            // cut it longer than its gap. "Mlength" and "Mwidth" have no user but must still
            // be numbers.
            if (velmor::design3d::usableSetting(fileName, value.name, number,
                                                value.gap ? 0 : -std::numeric_limits<double>::max(),
                                                std::numeric_limits<double>::max(), child->GetText()))
                info.*value.field = number;
        }
    }
    return true;
}

bool SplitSetInfo::SaveSplitSet(SplitSetInfo info, std::string fileName)
{
    if (fileName.empty())
        fileName = g_splitsetfile;
    tinyxml2::XMLDocument doc;
    tinyxml2::XMLElement *root = doc.NewElement("Setting");
    // The "Name" texts on "Setting", "Edge" and "Baiting" are labels: ReadSplitSet finds the parts
    // by element name and does not look at them.
    root->SetAttribute("Name", "拆单设置");
    doc.InsertEndChild(root);

    tinyxml2::XMLElement *edge = doc.NewElement("Edge");
    edge->SetAttribute("Name", "柜身板封边");
    root->InsertEndChild(edge);
    // The map is sorted by panel kind and then type, so equal records give their entries in the
    // same order.
    for (const auto &[key, value] : info.m_edges) {
        tinyxml2::XMLElement *entry = doc.NewElement("Parameter");
        entry->SetAttribute("Name", key.first.c_str());
        entry->SetAttribute("type", key.second);
        entry->SetAttribute("val_b", osgUtilEx::doubleToStr(value.first, 2).c_str());
        entry->SetAttribute("val_h", osgUtilEx::doubleToStr(value.second, 2).c_str());
        edge->InsertEndChild(entry);
    }

    tinyxml2::XMLElement *baiting = doc.NewElement("Baiting");
    baiting->SetAttribute("Name", "间隙预留值");
    root->InsertEndChild(baiting);
    for (const BaitingValue &value : kBaiting) {
        tinyxml2::XMLElement *child = doc.NewElement(value.name);
        child->SetText(velmor::fixedNumberText(info.*value.field).c_str());
        baiting->InsertEndChild(child);
    }
    return velmor::design3d::saveSettingsXml(doc, fileName);
}
