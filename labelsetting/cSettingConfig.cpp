#include "cSettingConfig.h"
#include "cSettingConfig_p.h"

#include "common/AtomicFile.h"
#include "common/BaseFolder.h"
#include "common/FileStamp.h"
#include "common/NestingDepth.h"
#include "common/OutsideXml.h"
#include "common/XmlText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>

Q_LOGGING_CATEGORY(lcLabelSetting, "velmor.label.setting")

namespace {

const QString RootTag = QStringLiteral("Root");
const QString ListTag = QStringLiteral("ParamList");
const QString ParamTag = QStringLiteral("Param");
const QString NameAttr = QStringLiteral("Name");
const QString ValueAttr = QStringLiteral("Value");
const QString ReadOnlyAttr = QStringLiteral("ReadOnly");
const QString DescribeAttr = QStringLiteral("Describe");

using velmor::labelsetting::ConfigBounds;

// Set by the first construction, the same for the whole process.
QString filePathInUse()
{
    static const QString path = QDir(velmor::baseFolder()).filePath(QStringLiteral("_Config.xml"));
    return path;
}

struct Parameter
{
    bool found = false;
    QString value;
    QString describe;
    bool readOnly = false;
};

// A change of one parameter; an empty description keeps the old one.
struct Change
{
    QString value;
    bool readOnly = false;
    QString describe;
};

// What one pass over the file found, and the file as it is to be written.
struct Pass
{
    Parameter parameter;
    QSet<QString> names;
    QHash<QString, Parameter> parameters; // the first of each name
    bool changed = false;
    QByteArray copy;
};

// Sets `name` to `value` among `attributes`; true when that changed them. A missing
// attribute joins at the end, as a tree would add it.
bool setAttribute(QXmlStreamAttributes &attributes, const QString &name, const QString &value)
{
    for (QXmlStreamAttribute &attribute : attributes) {
        if (attribute.qualifiedName() == name) {
            if (attribute.value() == value)
                return false;
            attribute = QXmlStreamAttribute(name, value);
            return true;
        }
    }
    attributes.append(name, value);
    return true;
}

void writeNewParameter(QXmlStreamWriter &writer, const QString &name)
{
    writer.writeEmptyElement(ParamTag);
    writer.writeAttribute(NameAttr, name);
    writer.writeAttribute(ValueAttr, QString());
    writer.writeAttribute(ReadOnlyAttr, QStringLiteral("0"));
    writer.writeAttribute(DescribeAttr, QString());
}

// One pass over the file's bytes, in a loop whatever their depth: the first parameter
// named `name`, every parameter's name, and, with `change` or `append`, a copy of the
// file with the change made and the new parameters at the end of the first list, which
// then moves behind the root's other elements. Everything else is copied as it stands.
// False, with `error`, when the bytes are not a document this file may be.
bool passOver(const QByteArray &bytes, const QString &name, const Change *change, const QStringList &append,
              Pass *pass, QString *error)
{
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    velmor::addXmlData(reader, bytes, ConfigBounds);

    const bool copying = change || !append.isEmpty();
    QBuffer out(&pass->copy);
    out.open(QIODevice::WriteOnly);
    QXmlStreamWriter main(&out);
    QByteArray listBytes;
    QXmlStreamWriter list(&listBytes);
    QXmlStreamWriter *writer = copying ? &main : nullptr;
    bool listTaken = false;
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // The reader gives no text outside the root: each item there keeps a line.
        const bool outsideRoot = depth == 0;
        switch (token) {
        case QXmlStreamReader::StartDocument:
            // Written as UTF-8, whatever the file declared.
            if (writer) {
                writer->writeStartDocument(QStringLiteral("1.0"));
                writer->writeCharacters(QStringLiteral("\n"));
            }
            break;
        case QXmlStreamReader::StartElement: {
            if (++depth > velmor::MaxNestingDepth) {
                *error = velmor::xmlTooDeepText();
                return false;
            }
            QXmlStreamAttributes attributes = reader.attributes();
            if (reader.name() == ParamTag) {
                const QString paramName = attributes.value(NameAttr).toString();
                pass->names.insert(paramName);
                if (!pass->parameters.contains(paramName))
                    pass->parameters.insert(paramName, Parameter{true, attributes.value(ValueAttr).toString(),
                                                                 attributes.value(DescribeAttr).toString(),
                                                                 attributes.value(ReadOnlyAttr).toInt() != 0});
                if (!pass->parameter.found && paramName == name) {
                    Parameter &p = pass->parameter;
                    p.found = true;
                    p.value = attributes.value(ValueAttr).toString();
                    p.describe = attributes.value(DescribeAttr).toString();
                    p.readOnly = attributes.value(ReadOnlyAttr).toInt() != 0;
                    if (change) {
                        bool changed = setAttribute(attributes, ValueAttr, change->value);
                        changed = setAttribute(attributes, ReadOnlyAttr, change->readOnly ? QStringLiteral("1")
                                                                                          : QStringLiteral("0"))
                            || changed;
                        if (!change->describe.isEmpty())
                            changed = setAttribute(attributes, DescribeAttr, change->describe) || changed;
                        pass->changed = pass->changed || changed;
                    }
                }
            }
            if (!writer)
                break;
            if (depth == 2 && !append.isEmpty() && !listTaken && reader.name() == ListTag) {
                listTaken = true;
                writer = &list;
            }
            writer->writeStartElement(reader.qualifiedName().toString());
            writer->writeAttributes(attributes);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (writer == &list && depth == 2) {
                for (const QString &added : append)
                    writeNewParameter(list, added);
                list.writeEndElement();
                writer = &main;
            } else if (writer && depth == 1 && !append.isEmpty()) {
                // The list joins the root's end. Empty characters close the root's start
                // tag, so the list's bytes go in after it.
                main.writeCharacters(QString());
                if (!listTaken) {
                    list.writeStartElement(ListTag);
                    for (const QString &added : append)
                        writeNewParameter(list, added);
                    list.writeEndElement();
                }
                out.write(listBytes);
                main.writeEndElement();
                pass->changed = true;
            } else if (writer) {
                writer->writeEndElement();
            }
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (writer) {
                if (reader.isCDATA())
                    writer->writeCDATA(reader.text().toString());
                else
                    writer->writeCharacters(reader.text().toString());
            }
            break;
        case QXmlStreamReader::Comment:
            if (writer)
                writer->writeComment(reader.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            if (writer)
                writer->writeProcessingInstruction(reader.processingInstructionTarget().toString(),
                                                   reader.processingInstructionData().toString());
            break;
        case QXmlStreamReader::DTD:
            if (writer)
                writer->writeDTD(reader.text().toString());
            break;
        case QXmlStreamReader::EndDocument:
            if (writer)
                writer->writeEndDocument();
            break;
        default:
            break;
        }
        if (writer && outsideRoot
            && (token == QXmlStreamReader::Comment || token == QXmlStreamReader::ProcessingInstruction
                || token == QXmlStreamReader::DTD))
            writer->writeCharacters(QStringLiteral("\n"));
    }
    if (reader.hasError()) {
        *error = velmor::xmlMalformedText(reader);
        return false;
    }
    return true;
}

// Reads the file once and makes one pass over it; the file itself is never written here.
bool readPass(const QString &name, const Change *change, const QStringList &append, Pass *pass)
{
    QFile file(filePathInUse());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Never a large file: no more than the bound (and one byte to know it was passed) is read.
    const QByteArray bytes = file.read(ConfigBounds.maxBytes + 1);
    file.close();
    QString error;
    if (!passOver(bytes, name, change, append, pass, &error)) {
        qCWarning(lcLabelSetting).noquote() << "cannot read" << file.fileName() << ":" << error;
        return false;
    }
    return true;
}

// The file as the last read found it: gets read it once per change of the file, not once
// per parameter (a label asks for several).
struct ReadCache
{
    QMutex mutex;
    velmor::FileStamp stamp;
    QByteArray bytes;
    std::shared_ptr<const Pass> pass; // null when the file did not read
    bool filled = false;
};

ReadCache &readCache()
{
    static ReadCache cache;
    return cache;
}

std::shared_ptr<const Pass> readFile()
{
    ReadCache &cache = readCache();
    const velmor::FileStamp stamp = velmor::fileStamp(filePathInUse());
    QMutexLocker lock(&cache.mutex);
    if (cache.filled && cache.stamp == stamp && !stamp.isFresh())
        return cache.pass;
    QFile file(filePathInUse());
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.read(ConfigBounds.maxBytes + 1);
    file.close();
    if (cache.filled && cache.bytes == bytes) {
        cache.stamp = stamp;
        return cache.pass;
    }
    auto pass = std::make_shared<Pass>();
    QString error;
    if (!passOver(bytes, QString(), nullptr, {}, pass.get(), &error)) {
        qCWarning(lcLabelSetting).noquote() << "cannot read" << file.fileName() << ":" << error;
        pass.reset();
    }
    cache.stamp = stamp;
    cache.bytes = bytes;
    cache.pass = pass;
    cache.filled = true;
    return pass;
}

bool writeFile(const QByteArray &bytes)
{
    QString error;
    if (!velmor::writeFileAtomically(filePathInUse(), bytes, &error)) {
        qCWarning(lcLabelSetting).noquote() << "cannot write" << filePathInUse() << ":" << error;
        return false;
    }
    return true;
}

// The station's and the label module's own parameters are made present too, or their
// values would never be stored.
const QStringList &defaultNames()
{
    static const QStringList names{QLatin1String(cSettingConfig::TemplateFilePath),
                                   QLatin1String(cSettingConfig::PrintPanelId),
                                   QLatin1String(cSettingConfig::SaveImageDir),
                                   QLatin1String(cSettingConfig::OpenQuentaFilePath),
                                   QLatin1String(cSettingConfig::PrintName)};
    return names;
}

} // namespace

cSettingConfig::cSettingConfig()
{
    initParameters();
}

void cSettingConfig::initParameters()
{
    if (!QFile::exists(filePathInUse())) {
        QByteArray bytes;
        QXmlStreamWriter writer(&bytes);
        writer.setAutoFormatting(true);
        writer.setAutoFormattingIndent(4);
        writer.writeStartDocument(QStringLiteral("1.0"));
        writer.writeStartElement(RootTag);
        writer.writeStartElement(ListTag);
        for (const QString &name : defaultNames())
            writeNewParameter(writer, name);
        writer.writeEndDocument();
        writeFile(bytes);
        return;
    }
    // Most constructions find every parameter present and write nothing.
    const std::shared_ptr<const Pass> look = readFile();
    if (!look)
        return;
    QStringList missing;
    for (const QString &name : defaultNames())
        if (!look->names.contains(name))
            missing << name;
    if (missing.isEmpty())
        return;
    Pass add;
    if (readPass(QString(), nullptr, missing, &add) && add.changed)
        writeFile(add.copy);
}

bool cSettingConfig::getParameter(const QString &name, QString &value)
{
    QString describe;
    bool readOnly = false;
    return getParameterEx(name, value, describe, readOnly);
}

bool cSettingConfig::getParameterEx(const QString &name, QString &value, QString &describe, bool &readOnly)
{
    const std::shared_ptr<const Pass> pass = readFile();
    const auto found = pass ? pass->parameters.constFind(name) : QHash<QString, Parameter>::const_iterator();
    if (!pass || found == pass->parameters.constEnd())
        return false;
    value = found->value;
    describe = found->describe;
    readOnly = found->readOnly;
    return true;
}

bool cSettingConfig::setParameter(const QString &name, const QString &value)
{
    return setParameterEx(name, value, QString(), false);
}

bool cSettingConfig::setParameterEx(const QString &name, const QString &value, const QString &describe,
                                    bool readOnly)
{
    if (!velmor::isXmlText(name) || !velmor::isXmlText(value) || !velmor::isXmlText(describe)) {
        qCWarning(lcLabelSetting).noquote() << "parameter" << name.toHtmlEscaped()
                                            << "not set: its name, value or description holds a character an XML file cannot carry";
        return false;
    }
    const Change change{value, readOnly, describe};
    Pass pass;
    if (!readPass(name, &change, {}, &pass) || !pass.parameter.found)
        return false;
    // The value stored already is not written again: the station sets the same data
    // file before every label.
    return !pass.changed || writeFile(pass.copy);
}
