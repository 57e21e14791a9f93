#include "XmlStream.h"

#include "common/AtomicFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

Q_LOGGING_CATEGORY(lcXml, "velmor.core.xml", QtWarningMsg)

namespace PRODENTITY {

namespace {

// Deeper trees are refused: every operation on BaseModel recurses over its children.
constexpr int kMaxDepth = 512;

void letEventsRun()
{
    // Keeps the user interface alive while large order files are read or written.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

bool isNameChar(QChar c, bool first)
{
    const ushort u = c.unicode();
    if (u >= 0x80)
        return true;
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':')
        return true;
    if (first)
        return false;
    return (u >= '0' && u <= '9') || u == '-' || u == '.';
}

bool isXmlName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        if (!isNameChar(name.at(i), i == 0))
            return false;
    }
    return true;
}

bool isXmlText(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
            return false;
        if (u == 0xFFFE || u == 0xFFFF)
            return false;
    }
    return true;
}

// Whether every name and value of the tree can stand in an XML file that reads back.
bool isWritable(BaseModel &model, int depth)
{
    if (depth > kMaxDepth || !isXmlName(model.get_Name()))
        return false;
    const QStringList keys = model.Keys();
    for (const QString &key : keys) {
        if (!isXmlName(key) || !isXmlText(model.GetProperty(key)))
            return false;
    }
    for (BaseModel &child : model.ChildNodes()) {
        if (!isWritable(child, depth + 1))
            return false;
    }
    return true;
}

bool isTextElement(BaseModel &model)
{
    const QStringList keys = model.Keys();
    return model.ChildNodes().isEmpty() && keys.size() == 1 && keys.first() == model.get_Name();
}

} // namespace

BaseModel XmlStream::DeserializeXml(const QString &path)
{
    if (path.isEmpty())
        return BaseModel();
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return BaseModel();
    const QByteArray bytes = file.readAll();
    file.close();
    return DeserializeBytes(bytes);
}

BaseModel XmlStream::DeserializeBytes(const QByteArray &input)
{
    QByteArray bytes = input;
    // A NUL ends the text, unless the file is UTF-16 where NULs are part of every character.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!utf16) {
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
    }

    // The reader honours the encoding the declaration names (UTF-8 when none).
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);

    QVector<BaseModel> stack;
    BaseModel root;
    bool haveRoot = false;
    QString run;           // character data since the last markup
    bool inRun = false;

    auto endRun = [&]() {
        if (inRun && !stack.isEmpty() && !run.trimmed().isEmpty()) {
            BaseModel &top = stack.last();
            top.SetProperty(top.get_Name(), run);
        }
        run.clear();
        inRun = false;
    };

    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Characters) {
            run += reader.text();
            inRun = true;
            continue;
        }
        endRun();
        if (token == QXmlStreamReader::StartElement) {
            if (stack.size() >= kMaxDepth) {
                qCWarning(lcXml) << "element tree nested deeper than" << kMaxDepth;
                return BaseModel();
            }
            letEventsRun();
            BaseModel element(reader.qualifiedName().toString());
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &a : attributes)
                element.SetProperty(a.qualifiedName().toString(), a.value().toString());
            stack.append(element);
        } else if (token == QXmlStreamReader::EndElement) {
            BaseModel done = stack.takeLast();
            if (stack.isEmpty()) {
                root = done;
                haveRoot = true;
            } else {
                stack.last().AddChild(done);
            }
        }
    }
    if (reader.hasError() || !haveRoot)
        return BaseModel();
    return root;
}

void XmlStream::ElementByModel(BaseModel &model, QXmlStreamWriter &writer)
{
    letEventsRun();
    const QString name = model.get_Name();
    if (isTextElement(model)) {
        writer.writeTextElement(name, model.GetProperty(name));
        return;
    }
    if (model.ChildNodes().isEmpty())
        writer.writeEmptyElement(name);
    else
        writer.writeStartElement(name);
    const QStringList keys = model.Keys();
    for (const QString &key : keys)
        writer.writeAttribute(key, model.GetProperty(key));
    if (model.ChildNodes().isEmpty())
        return;
    for (BaseModel &child : model.ChildNodes())
        ElementByModel(child, writer);
    writer.writeEndElement();
}

bool XmlStream::SerializeBytes(BaseModel tree, bool declaration, QByteArray *out)
{
    if (!out || !isWritable(tree, 0))
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setCodec("UTF-8");
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    if (declaration)
        writer.writeStartDocument(QStringLiteral("1.0"));
    ElementByModel(tree, writer);
    writer.writeEndDocument();
    if (writer.hasError())
        return false;
    while (bytes.endsWith('\n'))
        bytes.chop(1);
    bytes.append('\n');
    *out = bytes;
    return true;
}

bool XmlStream::SerializeXml(BaseModel tree, const QString &path, bool declaration)
{
    if (path.isEmpty())
        return false;
    QByteArray bytes;
    if (!SerializeBytes(tree, declaration, &bytes)) {
        qCWarning(lcXml) << "element tree cannot be written as XML:" << path;
        return false;
    }
    QString error;
    if (!velmor::writeFileAtomically(path, bytes, &error)) {
        qCWarning(lcXml) << "cannot write" << path << error;
        return false;
    }
    return true;
}

} // namespace PRODENTITY
