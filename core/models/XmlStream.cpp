#include "XmlStream.h"

#include "common/AtomicFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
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

// Names beyond ASCII are put to the same reader that reads the file back (its name
// tables are not Unicode's letter classes: "×" or "（" are refused); `accepted` caches
// the answers for one write.
bool isXmlName(const QString &name, QSet<QString> &accepted)
{
    if (name.isEmpty())
        return false;
    bool ascii = true;
    for (int i = 0; i < name.size(); ++i) {
        if (name.at(i).unicode() >= 0x80)
            ascii = false;
        else if (!isNameChar(name.at(i), i == 0))
            return false;
    }
    if (ascii || accepted.contains(name))
        return true;
    QXmlStreamReader probe(QLatin1Char('<') + name + QLatin1String("/>"));
    probe.setNamespaceProcessing(false);
    while (!probe.atEnd())
        probe.readNext();
    if (probe.hasError())
        return false;
    accepted.insert(name);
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

// Whether every name and value of the tree can stand in an XML file that reads back
// (the reader takes levels 0, the root, to kMaxDepth - 1).
bool isWritable(BaseModel &model, int depth, QSet<QString> &accepted)
{
    if (depth >= kMaxDepth || !isXmlName(model.get_Name(), accepted))
        return false;
    const QStringList keys = model.Keys();
    for (const QString &key : keys) {
        if (!isXmlName(key, accepted) || !isXmlText(model.GetProperty(key)))
            return false;
    }
    for (BaseModel &child : model.ChildNodes()) {
        if (!isWritable(child, depth + 1, accepted))
            return false;
    }
    return true;
}

bool isTextElement(BaseModel &model)
{
    const QStringList keys = model.Keys();
    return model.ChildNodes().isEmpty() && keys.size() == 1 && keys.first() == model.get_Name();
}

enum class ReadResult { Ok, Malformed, TooDeep };

// Builds the element tree of the document `reader` is on.
ReadResult readTree(QXmlStreamReader &reader, BaseModel &root)
{
    reader.setNamespaceProcessing(false);

    QVector<BaseModel> stack;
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
                return ReadResult::TooDeep;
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
    return (reader.hasError() || !haveRoot) ? ReadResult::Malformed : ReadResult::Ok;
}

// The text without a leading byte-order mark and XML declaration.
QString withoutDeclaration(QString text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const bool declared = text.startsWith(QLatin1String("<?xml")) && text.size() > 5
                          && (text.at(5).isSpace() || text.at(5) == QLatin1Char('?'));
    if (declared) {
        const int end = text.indexOf(QLatin1String("?>"));
        if (end > 0)
            text.remove(0, end + 2);
    }
    return text;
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
    BaseModel root;
    QXmlStreamReader reader(bytes);
    const ReadResult result = readTree(reader, root);
    if (result == ReadResult::Ok)
        return root;
    if (result == ReadResult::Malformed && !utf16) {
        // A UTF-8 file whose declaration names another encoding ("utf-16", "ANSI") is
        // still an order file: read it as UTF-8, the declaration set aside.
        QXmlStreamReader utf8(withoutDeclaration(QString::fromUtf8(bytes)));
        if (readTree(utf8, root) == ReadResult::Ok)
            return root;
    }
    return BaseModel();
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
    QSet<QString> accepted;
    if (!out || !isWritable(tree, 0, accepted))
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
