/*
 * Turns a package label XML file into rows in one forward pass. A start tag pours its attributes
 * into a pending record of its kind, and the matching end tag files that record and resets it, so
 * a LabelInfo met inside a Package still adds to that package. Attributes with a member of their
 * own move there, while the others stay in a hash and their names are gathered as extra columns.
 * List sizes taken on entry let a malformed file be undone, and the stored column names are
 * replaced after an error-free read.
 */
#include "cPackageXml.h"
#include "common/OutsideXml.h"
#include "Numbers.h"

#include "LabelDataLog.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

// Ties an attribute name to the package member that receives it, so a further package field needs
// a row in the table below and no new parsing code.
struct NamedField
{
    const char *attribute;
    QString sPackageLabelDesign::*field;
};

// Names are matched exactly, letter case included. An attribute of a Package tag that is listed
// here leaves extraFields and so does not become an extra column.
const NamedField kPackageFields[] = {
    {"ID", &sPackageLabelDesign::id},
    {"OrderName", &sPackageLabelDesign::orderName},
    {"OrderNo", &sPackageLabelDesign::orderNo},
    {"CustomerName", &sPackageLabelDesign::customerName},
    {"Mobile", &sPackageLabelDesign::mobile},
    {"CustomAddress", &sPackageLabelDesign::customAddress},
    {"DisOrderNickName", &sPackageLabelDesign::disOrderNickName},
    {"CabinetName", &sPackageLabelDesign::cabinetName},
    {"CurrentUser", &sPackageLabelDesign::currentUser},
    {"CreateTime", &sPackageLabelDesign::createTime},
    {"PkgCategory", &sPackageLabelDesign::pkgCategory},
    {"PkgNo", &sPackageLabelDesign::pkgNo},
    {"PkgCount", &sPackageLabelDesign::pkgCount},
    {"PkgPanelNumber", &sPackageLabelDesign::pkgPanelNumber},
    {"PanelPkgCount", &sPackageLabelDesign::panelPkgCount},
    {"MetalPkgCount", &sPackageLabelDesign::metalPkgCount},
    {"Remarks", &sPackageLabelDesign::remarks},
    {"ContactRealName", &sPackageLabelDesign::contactRealName},
    {"ContactAddress", &sPackageLabelDesign::contactAddress},
    {"ContactWay", &sPackageLabelDesign::contactWay},
    {"BatchNo", &sPackageLabelDesign::batchNo},
    {"DiyOrderNo", &sPackageLabelDesign::diyOrderNo},
    {"RoomName", &sPackageLabelDesign::roomName},
};

// Same pairing for panels. The member pointer type names its record, so the two kinds of table
// need separate structs.
struct NamedPanelField
{
    const char *attribute;
    QString sPackagePanelLabelDesign::*field;
};

// Sizes are kept as text, so the merge of equal panels compares spelling: a Width of "600" and one
// of "600.0" make two rows.
const NamedPanelField kPanelFields[] = {
    {"ID", &sPackagePanelLabelDesign::id},
    {"Material", &sPackagePanelLabelDesign::material},
    {"BasicMaterial", &sPackagePanelLabelDesign::basicMaterial},
    {"Name", &sPackagePanelLabelDesign::name},
    {"Width", &sPackagePanelLabelDesign::width},
    {"Length", &sPackagePanelLabelDesign::length},
    {"Thickness", &sPackagePanelLabelDesign::thickness},
};

// Inserting replaces a value already held under the same key, so when a Package and its LabelInfo
// share an extra attribute, the one read later wins.
void putAll(const QXmlStreamAttributes &attributes, QHash<QString, QString> &hash)
{
    for (const QXmlStreamAttribute &a : attributes)
        hash.insert(a.name().toString(), a.value().toString());
}

// Appends the names the hash holds that the list lacks, in the element's attribute
// order so that the extra label columns keep a stable order.
void gatherNames(const QXmlStreamAttributes &attributes, const QHash<QString, QString> &hash,
                 QStringList &names)
{
    // The hash test leaves out names that takeNamed has already moved into members, so this has to
    // run after takeNamed.
    for (const QXmlStreamAttribute &a : attributes) {
        const QString key = a.name().toString();
        if (hash.contains(key) && !names.contains(key))
            names.append(key);
    }
}

// Takes a named attribute out of the extra fields into its own field.
template <typename Record, typename Table>
void takeNamed(Record &record, const Table &table)
{
    // An attribute missing from the file leaves its member untouched. Erasing the entry keeps a
    // value from being held twice, once as a member and once as an extra field.
    for (const auto &named : table) {
        const QString key = QLatin1String(named.attribute);
        auto it = record.extraFields.find(key);
        if (it != record.extraFields.end()) {
            record.*(named.field) = it.value();
            record.extraFields.erase(it);
        }
    }
}

// Cutting the tail is enough to undo a read, because new rows go to the end and merges change only
// rows added during the same read.
template <typename T>
void truncateTo(QList<T> &list, int size)
{
    while (list.size() > size)
        list.removeLast();
}

} // namespace

cPackageXml::cPackageXml() = default;

cPackageXml::~cPackageXml() = default;

cPackageXml *cPackageXml::instance()
{
    // Built on the first call and shared by all callers, so the field-name lists they see are
    // those of the latest successful read.
    static cPackageXml reader;
    return &reader;
}

// Adds to the lists without clearing them: after two files in a row they hold the rows of both,
// while the field-name lists describe the second alone and package numbering has started again at
// 1.
int cPackageXml::readPackageLabelData(const QString &path,
                                      QList<sPackageLabelDesign> &packages,
                                      QList<sPackagePanelLabelDesign> &panels,
                                      QList<sPackageMetalLabelDesign> &metals,
                                      QList<sPackageSlidingDoorLabelDesign> &slidingDoors,
                                      QList<sPackageTableExLabelDesign> &tables,
                                      QList<sPackageBaseLineLabelDesign> &baseLines)
{
    if (path.isEmpty())
        return -1;
    QFile file(path);
    // Raw bytes: text mode drops every 0x0D byte, which UTF-16 characters hold.
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcLabelData).noquote() << "package label file" << path << "cannot be opened:" << file.errorString();
        return -2;
    }

    // Names are collected locally and reach the members at the very end, so an early return leaves
    // the previous names in place.
    QStringList packageNames, panelNames, metalNames, doorNames, tableNames, lineNames;
    const int packagesBefore = packages.size();
    const int panelsBefore = panels.size();
    const int metalsBefore = metals.size();
    const int doorsBefore = slidingDoors.size();
    const int tablesBefore = tables.size();
    const int linesBefore = baseLines.size();

    // Pending records live outside the loop because an element spans several tokens, with its
    // children read between the start and end tag.
    sPackageLabelDesign package;
    sPackagePanelLabelDesign panel;
    sPackageMetalLabelDesign metal;
    QHash<QString, QString> door, table, line;
    // Gives packages their index within this file, from 1 upwards, and counts only those that are
    // filed.
    int counter = 0;
    // Equal panels and metals are merged only with those of the same package.
    int packagePanelsFrom = panels.size();
    int packageMetalsFrom = metals.size();

    QXmlStreamReader xml;
    velmor::setXmlFile(xml, file);
    // A parse error makes atEnd true, so the loop also stops on broken input and the error is
    // dealt with once, below it.
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Text and comments are passed over, since the data sits in attributes. A self-closing tag
        // still reports both a start and an end, so it is filed like any other.
        if (token != QXmlStreamReader::StartElement && token != QXmlStreamReader::EndElement)
            continue;
        // This refers to the reader's own buffer and is valid until the next readNext, so it must
        // not be kept beyond this turn of the loop.
        const QStringRef name = xml.name();
        const bool start = token == QXmlStreamReader::StartElement;
        qCDebug(lcPackageXml) << "strEleName:" << name << "isStartRlement:" << start << "\n";

        if (start) {
            const QXmlStreamAttributes attributes = xml.attributes();
            if (name == QLatin1String("Package")) {
                // The merge range is reset at the start tag as well as at the end tag, so panels
                // or metals standing between two packages are merged with neither.
                packagePanelsFrom = panels.size();
                packageMetalsFrom = metals.size();
                putAll(attributes, package.extraFields);
                takeNamed(package, kPackageFields);
                gatherNames(attributes, package.extraFields, packageNames);
            } else if (name == QLatin1String("LabelInfo")) {
                // takeNamed is not run here, so a LabelInfo attribute stays an extra field even if
                // it is spelled like a table entry, such as Remarks.
                putAll(attributes, package.extraFields);
                gatherNames(attributes, package.extraFields, packageNames);
            } else if (name == QLatin1String("Panel")) {
                putAll(attributes, panel.extraFields);
                takeNamed(panel, kPanelFields);
                gatherNames(attributes, panel.extraFields, panelNames);
            } else if (name == QLatin1String("Metal")) {
                putAll(attributes, metal.extraFields);
                // Does the work of takeNamed for metals, whose Num is a number: a null field
                // pointer sends the value through intFrom into metal.num instead of into a text
                // member.
                auto take = [&metal](const char *key, QString *field) {
                    auto it = metal.extraFields.find(QLatin1String(key));
                    if (it == metal.extraFields.end())
                        return false;
                    if (field)
                        *field = it.value();
                    else
                        metal.num = labeldata::intFrom(it.value());
                    metal.extraFields.erase(it);
                    return true;
                };
                take("Name", &metal.name);
                take("Style", &metal.style);
                take("Num", nullptr);
                gatherNames(attributes, metal.extraFields, metalNames);
            } else if (name == QLatin1String("SlidingDoor")) {
                putAll(attributes, door);
                gatherNames(attributes, door, doorNames);
            } else if (name == QLatin1String("Table")) {
                putAll(attributes, table);
                gatherNames(attributes, table, tableNames);
            } else if (name == QLatin1String("BaseLine")) {
                putAll(attributes, line);
                gatherNames(attributes, line, lineNames);
            }
            continue;
        }

        if (name == QLatin1String("Package")) {
            // A package without an id gives no row and uses up no index. Its row comes after its
            // children have been filed, so panels and metals refer to it by id and not by
            // position.
            if (!package.id.isEmpty()) {
                package.index = ++counter;
                packages.append(package);
            }
            package = sPackageLabelDesign();
            packagePanelsFrom = panels.size();
            packageMetalsFrom = metals.size();
        } else if (name == QLatin1String("Panel")) {
            if (!panel.name.isEmpty()) {
                // The id is known by now, because the Package start tag was read before its
                // children.
                panel.packageId = package.id;
                bool merged = false;
                // Looks through the rows of the current package only. Id and the three sizes
                // decide; name and material are not compared, so a merged row keeps those of the
                // first panel. Three equal panels leave one row whose count was raised twice.
                for (int i = packagePanelsFrom; i < panels.size(); ++i) {
                    sPackagePanelLabelDesign &held = panels[i];
                    if (held.id == panel.id && held.width == panel.width && held.length == panel.length
                        && held.thickness == panel.thickness) {
                        ++held.count;
                        merged = true;
                        break;
                    }
                }
                if (!merged)
                    panels.append(panel);
            }
            // Reset even when the panel was dropped for want of a name, or its attributes would
            // leak into the next one.
            panel = sPackagePanelLabelDesign();
        } else if (name == QLatin1String("Metal")) {
            if (!metal.name.isEmpty()) {
                metal.packageId = package.id;
                bool merged = false;
                for (int i = packageMetalsFrom; i < metals.size(); ++i) {
                    sPackageMetalLabelDesign &held = metals[i];
                    // Metals are the same when name and style agree. Their numbers are combined in
                    // the first row, which keeps its own extra fields.
                    if (held.name == metal.name && held.style == metal.style) {
                        held.num = labeldata::saturatedAdd(held.num, metal.num);
                        merged = true;
                        break;
                    }
                }
                if (!merged)
                    metals.append(metal);
            }
            metal = sPackageMetalLabelDesign();
        } else if (name == QLatin1String("SlidingDoor")) {
            // Sliding doors, tables and base lines have no named members: the whole attribute hash
            // is the row, and an element without attributes gives none.
            if (!door.isEmpty())
                slidingDoors.append(sPackageSlidingDoorLabelDesign{door});
            door.clear();
        } else if (name == QLatin1String("Table")) {
            if (!table.isEmpty())
                tables.append(sPackageTableExLabelDesign{table});
            table.clear();
        } else if (name == QLatin1String("BaseLine")) {
            if (!line.isEmpty())
                baseLines.append(sPackageBaseLineLabelDesign{line});
            line.clear();
        }
    }

    // Rows filed before the error are taken out again, so the caller gets either the whole file or
    // nothing from it.
    if (xml.hasError()) {
        qCWarning(lcLabelData).noquote() << QStringLiteral("malformed package label file %1 (line %2, column %3): %4")
            .arg(path).arg(xml.lineNumber()).arg(xml.columnNumber()).arg(xml.errorString());
        truncateTo(packages, packagesBefore);
        truncateTo(panels, panelsBefore);
        truncateTo(metals, metalsBefore);
        truncateTo(slidingDoors, doorsBefore);
        truncateTo(tables, tablesBefore);
        truncateTo(baseLines, linesBefore);
        return -3;
    }

    // Replaced and not merged with earlier names: a kind of element absent from this file ends up
    // with an empty list.
    m_packageFields = packageNames;
    m_panelFields = panelNames;
    m_metalFields = metalNames;
    m_slidingDoorFields = doorNames;
    m_tableFields = tableNames;
    m_baseLineFields = lineNames;
    return 0;
}
