#include "SplitSetInfo.h"

#include "common/BaseFolder.h"
#include "common/NumberText.h"

#include <QDir>
#include <QFile>

#include <tinyxml2.h>

#include <cstdlib>

std::string SplitSetInfo::g_splitsetfile = "./config/splitset.xml";

const char *SplitSetInfo::splitsetfile()
{
    return g_splitsetfile.c_str();
}

namespace {

// Relative names are taken under the base folder, as every other file beside the program.
QString resolvedPath(const std::string &fileName)
{
    const QString name = QString::fromStdString(fileName);
    if (QDir::isAbsolutePath(name))
        return name;
    return QDir::cleanPath(velmor::baseFolder() + QLatin1Char('/') + name);
}

void readBaiting(const tinyxml2::XMLElement *baiting, const char *name, float &value)
{
    const tinyxml2::XMLElement *child = baiting->FirstChildElement(name);
    if (!child || !child->GetText())
        return; // nothing said: the value stays
    value = velmor::leadingNumber<float>(child->GetText());
}

} // namespace

bool SplitSetInfo::ReadSplitSet(SplitSetInfo &info, std::string fileName)
{
    if (fileName.empty())
        fileName = g_splitsetfile;
    QFile file(resolvedPath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    tinyxml2::XMLDocument doc;
    if (doc.Parse(bytes.constData(), static_cast<size_t>(bytes.size())) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement *root = doc.RootElement();
    if (!root)
        return false;

    if (const tinyxml2::XMLElement *edge = root->FirstChildElement("Edge")) {
        for (const tinyxml2::XMLElement *entry = edge->FirstChildElement(); entry;
             entry = entry->NextSiblingElement()) {
            const char *name = entry->Attribute("Name");
            if (!name)
                continue; // an entry without a panel kind names nothing
            const int type = entry->IntAttribute("type", 0);
            // tinyxml2 reads numbers in the user's locale; these files hold "2.5".
            const char *b = entry->Attribute("val_b");
            const char *h = entry->Attribute("val_h");
            const double valB = b ? double(velmor::leadingNumber<float>(b)) : 0.0;
            const double valH = h ? double(velmor::leadingNumber<float>(h)) : 0.0;
            info.m_edges[{name, type}] = {valB, valH};
        }
    }
    if (const tinyxml2::XMLElement *baiting = root->FirstChildElement("Baiting")) {
        readBaiting(baiting, "Hside", info.m_hside);
        readBaiting(baiting, "Hback", info.m_hback);
        readBaiting(baiting, "Vside", info.m_vside);
        readBaiting(baiting, "Vback", info.m_vback);
        readBaiting(baiting, "Prep", info.m_prep);
        readBaiting(baiting, "Mlength", info.m_mlength);
        readBaiting(baiting, "Mwidth", info.m_mwidth);
    }
    return true;
}
