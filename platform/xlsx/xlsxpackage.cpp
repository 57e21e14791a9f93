/*
 * Reads a zip archive into memory part by part, writes a list of parts back as a zip, and parses,
 * edits and rewrites the XML that ties the parts together: relationships and content types.
 * Package::read charges entries and unpacked bytes to a ReadBudget, and both parsers charge their
 * elements to one when given it. Relationships and ContentTypes keep what they read in order, with
 * an index of positions beside it that their edits must keep in step. Failures come back as false
 * with a text in error.
 */
#include "xlsxpackage_p.h"
#include "xlsxbudget_p.h"
#include "xlsxxml_p.h"

#include "common/OutsideXml.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <quazipnewinfo.h>

namespace QXlsx::detail {

namespace {

const QString RelationshipsNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString ContentTypesNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");


QByteArray finish(QByteArray &out, QXmlStreamWriter &writer)
{
    writer.writeEndDocument();
    return out;
}

} // namespace

// Replaces the earlier items even when it fails, and then holds those read before the error, so
// use the contents only after true. A null budget sets no limit.
bool Relationships::parse(const QByteArray &xml, QString *error, ReadBudget *budget)
{
    m_items.clear();
    PartReader reader(xml);
    while (nextToken(reader)) {
        if (reader.isStartElement() && reader.name() == QLatin1String("Relationship")) {
            // Charged by attribute count before the attributes are copied. raiseError sends a
            // refusal down the same path as malformed XML, through hasError() below.
            if (budget && !budget->takeRecord(reader.attributes().size())) {
                reader.raiseError(budget->message());
                break;
            }
            Relationship r;
            const QXmlStreamAttributes attributes = reader.attributes(); // const: iterating the reader's copy detaches it
            for (const QXmlStreamAttribute &a : attributes) {
                if (a.qualifiedName() == QLatin1String("Id"))
                    r.id = a.value().toString();
                else if (a.qualifiedName() == QLatin1String("Type"))
                    r.type = a.value().toString();
                else if (a.qualifiedName() == QLatin1String("Target"))
                    r.target = a.value().toString();
                else
                    r.extra.append(a.qualifiedName().toString(), a.value().toString());
            }
            m_items.append(r);
        }
    }
    index();
    if (reader.hasError()) {
        *error = parseError(reader);
        return false;
    }
    return true;
}

void Relationships::index()
{
    m_byId.clear();
    m_byId.reserve(m_items.size());
    for (int i = 0; i < m_items.size(); ++i) {
        // With a repeated Id the first item wins lookups; the later one stays in the list and is
        // still written by toXml().
        if (!m_byId.contains(m_items[i].id))
            m_byId.insert(m_items[i].id, i);
    }
}

QByteArray Relationships::toXml() const
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.writeStartDocument(QStringLiteral("1.0"), true);
    writer.writeStartElement(QStringLiteral("Relationships"));
    writer.writeDefaultNamespace(RelationshipsNs);
    for (const Relationship &r : m_items) {
        writer.writeStartElement(QStringLiteral("Relationship"));
        writer.writeAttribute(QStringLiteral("Id"), r.id);
        writer.writeAttribute(QStringLiteral("Type"), r.type);
        writer.writeAttribute(QStringLiteral("Target"), r.target);
        // Attributes that parse() has no field for, such as TargetMode, are written back after the
        // three known ones.
        for (const QXmlStreamAttribute &a : r.extra)
            writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        writer.writeEndElement();
    }
    writer.writeEndElement();
    return finish(out, writer);
}

const Relationship *Relationships::byId(const QString &id) const
{
    const auto it = m_byId.constFind(id);
    // The pointer refers into m_items, so do not hold it across add(), remove() or another
    // parse().
    return it == m_byId.constEnd() ? nullptr : &m_items[*it];
}

const Relationship *Relationships::byKind(const QString &kind) const
{
    for (const Relationship &r : m_items) {
        // The slash makes the match cover the whole last segment: kind sheet does not match a type
        // ending in /worksheet. The first match in file order is returned.
        if (r.type.endsWith(u'/' + kind))
            return &r;
    }
    return nullptr;
}

QString Relationships::add(const QString &type, const QString &target)
{
    // Counting starts one past the number of items and the loop skips ids in use: with rId1 and
    // rId3 present, n starts at 3, rId3 is taken and rId4 is returned.
    int n = m_items.size() + 1;
    QString id;
    do {
        id = QStringLiteral("rId%1").arg(n++);
    } while (byId(id));
    m_items.append(Relationship{id, type, target, {}});
    m_byId.insert(id, m_items.size() - 1);
    return id;
}

void Relationships::remove(const QString &id)
{
    const auto it = m_byId.constFind(id);
    if (it == m_byId.constEnd())
        return;
    m_items.remove(*it);
    // Items after the removed one have moved down by one, so their stored positions are stale and
    // the index is rebuilt. A later item with the same Id now becomes the one found.
    index();
}

bool ContentTypes::parse(const QByteArray &xml, QString *error, ReadBudget *budget)
{
    m_defaults.clear();
    m_overrides.clear();
    m_removedOverrides.clear();
    m_overrideOf.clear();
    PartReader reader(xml);
    bool sawRoot = false;
    while (nextToken(reader)) {
        if (!reader.isStartElement())
            continue;
        if (budget && !budget->takeRecord(reader.attributes().size())) {
            reader.raiseError(budget->message());
            break;
        }
        if (reader.name() == QLatin1String("Types"))
            sawRoot = true;
        else if (reader.name() == QLatin1String("Default"))
            m_defaults.append(ownedAttributes(reader.attributes()));
        else if (reader.name() == QLatin1String("Override")) {
            m_overrides.append(ownedAttributes(reader.attributes()));
            // The key is the part name with its leading slash, case folded, and the value its
            // position in m_overrides. removeOverride() builds the same key, so PartName
            // /xl/Sheet1.xml is found for xl/sheet1.xml.
            m_overrideOf.insert(attribute(m_overrides.last(), QStringLiteral("PartName")).toCaseFolded(),
                                m_overrides.size() - 1);
        }
    }
    if (reader.hasError()) {
        *error = parseError(reader);
        return false;
    }
    if (!sawRoot) {
        *error = QStringLiteral("no content types");
        return false;
    }
    return true;
}

QByteArray ContentTypes::toXml() const
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.writeStartDocument(QStringLiteral("1.0"), true);
    writer.writeStartElement(QStringLiteral("Types"));
    writer.writeDefaultNamespace(ContentTypesNs);
    const auto write = [&](const QString &name, const QVector<QXmlStreamAttributes> &list, const QSet<int> &left) {
        for (int i = 0; i < list.size(); ++i) {
            if (left.contains(i))
                continue;
            writer.writeStartElement(name);
            for (const QXmlStreamAttribute &a : list[i])
                writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            writer.writeEndElement();
        }
    };
    write(QStringLiteral("Default"), m_defaults, {});
    write(QStringLiteral("Override"), m_overrides, m_removedOverrides);
    writer.writeEndElement();
    return finish(out, writer);
}

void ContentTypes::addOverride(const QString &partName, const QString &contentType)
{
    removeOverride(partName);
    QXmlStreamAttributes attributes;
    attributes.append(QStringLiteral("PartName"), u'/' + partName);
    attributes.append(QStringLiteral("ContentType"), contentType);
    m_overrides.append(attributes);
    m_overrideOf.insert((u'/' + partName).toCaseFolded(), m_overrides.size() - 1);
}

void ContentTypes::removeOverride(const QString &partName)
{
    const QString key = (u'/' + partName).toCaseFolded();
    for (auto it = m_overrideOf.find(key); it != m_overrideOf.end() && it.key() == key;) {
        // The entry stays in m_overrides and is only marked, for toXml() to skip: taking it out
        // would shift the positions held in m_overrideOf. The loop also covers several overrides
        // stored under one key.
        m_removedOverrides.insert(*it);
        it = m_overrideOf.erase(it);
    }
}

// On failure the parts read so far remain, so the contents count only after true.
bool Package::read(const QString &path, ReadBudget *budget, QString *error)
{
    m_names.clear();
    m_parts.clear();
    m_folded.clear();
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("%1: no such file").arg(path);
        return false;
    }
    if (!info.isFile()) {
        *error = QStringLiteral("%1: not a file").arg(path);
        return false;
    }
    // Read from memory: the archive reader seeks and reads a few bytes at a time, a system
    // call each on the file itself. (Not from a mapping: a file cut short by another program
    // meanwhile would end the station with SIGBUS.) A file larger than the whole budget is
    // read from the disk as before.
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly) && file.size() <= ReadBudget::MaxBytes)
        bytes = file.readAll();
    file.close();
    QBuffer inMemory(&bytes);
    QuaZip zip(path);
    // bytes stays empty when the file could not be opened or is over the limit; the archive is
    // then opened by its path.
    if (!bytes.isEmpty())
        zip.setIoDevice(&inMemory);
    if (!zip.open(QuaZip::mdUnzip)) {
        *error = QStringLiteral("%1: not an xlsx workbook (no readable zip archive)").arg(path);
        return false;
    }
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        const bool haveInfo = zip.getCurrentFileInfo(&info);
        const QString name = haveInfo ? info.name : zip.getCurrentFileName();
        if (!budget->takeItems()) {
            *error = QStringLiteral("%1: %2 (entry %3)").arg(path, budget->message(), name);
            return false;
        }
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1: damaged archive: entry %2 cannot be opened").arg(path, name);
            return false;
        }
        // Sized once by the size the entry states: grown chunk by chunk, a part of tens of MB
        // was copied over and over. The stated size is only a hint, held within what the
        // budget has left, and what it overstated is given back below. It is taken only once
        // the part has filled a whole chunk: tens of thousands of tiny parts that each claim
        // a megabyte took a mapping of their own each, seconds and hundreds of MB.
        const qint64 stated = haveInfo ? qint64(info.uncompressedSize) : 0;
        QByteArray data;
        char chunk[65536];
        for (;;) {
            const qint64 n = entry.read(chunk, sizeof chunk);
            if (n < 0) {
                *error = QStringLiteral("%1: damaged archive: entry %2 cannot be read").arg(path, name);
                return false;
            }
            if (n == 0)
                break;
            // Refused before it fills the memory: a small file can unpack to gigabytes.
            if (!budget->takeBytes(n)) {
                *error = QStringLiteral("%1: %2 (entry %3)").arg(path, budget->message(), name);
                return false;
            }
            // takeBytes() has already charged n, so bytesLeft() + n is what was left before this
            // chunk. With 65536 bytes read, 10000000 stated and 1000000 left, 1065536 bytes are
            // reserved; an entry that states less than n gets n.
            if (data.isEmpty() && n == qint64(sizeof chunk))
                data.reserve(int(qBound<qint64>(n, stated, budget->bytesLeft() + n)));
            data.append(chunk, int(n));
        }
        if (data.capacity() - data.size() > 4096)
            data.squeeze();
        entry.close();
        // The checksum is compared when the entry closes, so the error code has to be read after
        // close(): all bytes may have arrived without a read error and still be damaged.
        if (entry.getZipError() != UNZ_OK) {
            *error = QStringLiteral("%1: damaged archive: entry %2 fails its check").arg(path, name);
            return false;
        }
        const bool xml = name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)
                         || name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive);
        // The workbook's budget counts cells, strings and styles itself, with its own message.
        constexpr velmor::XmlBounds partBounds{0, 64000000, 64000000};
        const QString fault = xml ? velmor::xmlBoundsFault(data, partBounds) : QString();
        if (!fault.isEmpty()) {
            *error = QStringLiteral("%1: %2 (entry %3)").arg(path, fault, name);
            return false;
        }
        // Of entries with the same name the first is kept. Names that differ only in case are both
        // kept as parts, but m_folded leads to the first spelling.
        if (!m_parts.contains(name)) {
            m_names.append(name);
            m_parts.insert(name, data);
            const QString folded = name.toCaseFolded();
            if (!m_folded.contains(folded))
                m_folded.insert(folded, name);
        }
    }
    // The loop stops alike after the last entry and on an error in the directory; the error code
    // tells the two apart.
    if (zip.getZipError() != UNZ_OK) {
        *error = QStringLiteral("%1: damaged archive").arg(path);
        return false;
    }
    return true;
}

// Writes exactly the entries in names, in that order. On failure zipData may hold an unfinished
// archive, so use it only after true.
bool Package::write(const QStringList &names, const QHash<QString, QByteArray> &parts, QByteArray *zipData,
                    QString *error)
{
    zipData->clear();
    QBuffer buffer(zipData);
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate)) {
        *error = QStringLiteral("cannot start the archive (zip error %1)").arg(zip.getZipError());
        return false;
    }
    for (const QString &name : names) {
        QuaZipFile file(&zip);
        QuaZipNewInfo info(name);
        if (!file.open(QIODevice::WriteOnly, info)) {
            *error = QStringLiteral("cannot add %1 to the archive (zip error %2)").arg(name).arg(file.getZipError());
            return false;
        }
        const QByteArray data = parts.value(name);
        if (file.write(data) != data.size()) {
            *error = QStringLiteral("cannot write %1 into the archive").arg(name);
            return false;
        }
        // Closing finishes the entry, so an error may show only now. It also has to come before
        // the next entry, as the archive has one open at a time.
        file.close();
        if (file.getZipError() != ZIP_OK) {
            *error = QStringLiteral("cannot write %1 into the archive (zip error %2)").arg(name).arg(file.getZipError());
            return false;
        }
    }
    // Closing writes the central directory, without which the archive cannot be read, so success
    // is known only after it.
    zip.close();
    if (zip.getZipError() != ZIP_OK) {
        *error = QStringLiteral("cannot finish the archive (zip error %1)").arg(zip.getZipError());
        return false;
    }
    return true;
}

QString Package::find(const QString &name) const
{
    if (m_parts.contains(name))
        return name;
    // Falls back to the spelling the archive uses, so a caller can look the part up by the
    // returned name; the string is null when nothing matches.
    return m_folded.value(name.toCaseFolded());
}

QString Package::resolve(const QString &source, const QString &target)
{
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    QStringList segments;
    // A relative target starts from the folder of the source, an absolute one from the package
    // root: from xl/drawings/drawing1.xml, ../media/a.png gives xl/media/a.png and /xl/styles.xml
    // gives xl/styles.xml.
    if (!decoded.startsWith(u'/')) {
        segments = source.split(u'/');
        segments.removeLast();
    }
    for (const QString &s : decoded.split(u'/', Qt::SkipEmptyParts)) {
        if (s == QLatin1String("."))
            continue;
        if (s == QLatin1String("..")) {
            // A step above the root is ignored.
            if (!segments.isEmpty())
                segments.removeLast();
            continue;
        }
        segments.append(s);
    }
    return segments.join(u'/');
}

QString Package::relationshipsOf(const QString &part)
{
    // For xl/workbook.xml slash is 2, which gives xl/_rels/workbook.xml.rels. Without a slash it
    // is -1, so the folder is empty and the result starts with _rels/.
    const int slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

} // namespace QXlsx::detail
