#include "XmlStream.h"
#include "common/XmlText.h"

#include "CipherKeys.h"
#include "StringCipher.h"
#include "common/AtomicFile.h"
#include "common/OutsideXml.h"
#include "common/TextDecoding.h"
#include "common/YieldPoint.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

Q_LOGGING_CATEGORY(lcXml, "velmor.core.xml", QtWarningMsg)

namespace PRODENTITY {

namespace {

// A label configuration is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxEncryptedFile = 64 * 1024 * 1024;

// Deeper trees are refused: every operation on BaseModel recurses over its children.
constexpr int kMaxDepth = 512;

// A long read or write of an order file is a place where the station's sliced loads may
// let the event loop run (they keep the page guarded meanwhile). Outside such a load nothing
// runs here: a click or scan handled in the middle would see a half-read file.
void letEventsRun()
{
    thread_local unsigned calls = 0;
    if ((++calls & 63u) == 0)
        velmor::yieldPoint();
}

// Whether the reader that reads the file back takes `name` as an element name. The
// reader itself decides, for ASCII names too: its rules for ':' (":a", "a:", "x:1")
// and its name tables beyond ASCII ("×", "（") are its own. Attribute names are put
// to the same test, as the reader checks them hardly at all (it takes control
// characters) while other readers of the files check them as element names.
// `accepted` caches the answers for one write.
bool isXmlName(const QString &name, QSet<QString> &accepted)
{
    if (name.isEmpty())
        return false;
    if (accepted.contains(name))
        return true;
    QXmlStreamReader probe(QLatin1Char('<') + name + QLatin1String("/>"));
    probe.setNamespaceProcessing(false);
    bool same = false;
    while (!probe.atEnd()) {
        if (probe.readNext() == QXmlStreamReader::StartElement)
            same = probe.qualifiedName() == name;
    }
    if (probe.hasError() || !same)
        return false;
    accepted.insert(name);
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
        if (!isXmlName(key, accepted) || !velmor::isXmlText(model.GetProperty(key)))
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

    // An order file repeats a few dozen names thousands of times: each is made, and
    // lowered for the attribute map, once per read.
    using NameForms = QPair<QString, QString>; // as spelled, lower case
    QHash<QString, NameForms> names;
    auto intern = [&](const QStringRef &name) -> NameForms {
        const auto known = names.constFind(QString::fromRawData(name.unicode(), name.size()));
        if (known != names.cend())
            return *known;
        const QString spelled = name.toString();
        return *names.insert(spelled, NameForms(spelled, spelled.toLower()));
    };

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
            stack.append(BaseModel(intern(reader.qualifiedName()).first));
            BaseModel &element = stack.last();
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &a : attributes) {
                const NameForms name = intern(a.qualifiedName());
                element.SetPropertyLowered(name.first, name.second, a.value().toString());
            }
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
    // Decoding stops at the first NUL character. In UTF-16 and UTF-32 NUL bytes are
    // part of characters; in the other encodings a NUL byte is that character.
    int mark = 0;
    const QTextCodec *marked = velmor::codecByByteOrderMark(input, &mark);
    const bool wide = (marked && marked->mibEnum() != 106) || velmor::xmlUtf16CodecWithoutMark(input);
    const int nulByte = wide ? -1 : input.indexOf('\0');
    const QByteArray bytes = nulByte < 0 ? input : input.left(nulByte);

    QXmlStreamReader reader;
    bool asIs = false;
    QString text;
    QString error;
    if (!velmor::outsideXmlInput(bytes, velmor::LargeXmlBounds, &asIs, &text, &error)) {
        reader.raiseError(error);
    } else if (asIs) {
        reader.addData(bytes);
    } else {
        const int nul = text.indexOf(QChar(0));
        if (nul >= 0)
            text.truncate(nul);
        reader.addData(text);
    }
    BaseModel root;
    return readTree(reader, root) == ReadResult::Ok ? root : BaseModel();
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
    return SerializeXml(std::move(tree), path, declaration, nullptr);
}

bool XmlStream::SerializeXml(BaseModel tree, const QString &path, bool declaration, QString *error)
{
    QString why;
    if (path.isEmpty()) {
        why = QStringLiteral("no path");
    } else {
        QByteArray bytes;
        if (!SerializeBytes(tree, declaration, &bytes)) {
            why = QStringLiteral("element tree cannot be written as XML");
            qCWarning(lcXml) << why << path;
        } else if (!velmor::writeFileAtomically(path, bytes, &why)) {
            qCWarning(lcXml) << "cannot write" << path << why;
        } else {
            return true;
        }
    }
    if (error)
        *error = why;
    return false;
}

bool XmlStream::SerializeXml_Encrypt(BaseModel tree, const QString &path, bool encrypt)
{
    if (!encrypt)
        return SerializeXml(std::move(tree), path, true);
    if (path.isEmpty())
        return false;
    std::string key;
    std::string iv;
    if (!velmor::crypto::labelConfigKeyTexts(key, iv))
        return false;
    QByteArray bytes;
    if (!SerializeBytes(std::move(tree), true, &bytes)) {
        qCWarning(lcXml) << "element tree cannot be written as XML" << path;
        return false;
    }
    const std::string hex = CFB_AESEncryptStr(key, iv, bytes.constData());
    if (hex.empty())
        return false;
    QString why;
    if (!velmor::writeFileAtomically(path, QByteArray::fromStdString(hex), &why)) {
        qCWarning(lcXml) << "cannot write" << path << why;
        return false;
    }
    return true;
}

BaseModel XmlStream::DeserializeXml_Decrypt(const QString &path, bool encrypt)
{
    if (!encrypt)
        return DeserializeXml(path);
    if (path.isEmpty())
        return BaseModel();
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return BaseModel();
    if (file.size() > kMaxEncryptedFile) {
        qCWarning(lcXml) << "enciphered file too large" << path;
        return BaseModel();
    }
    return DeserializeBytes_Decrypt(file.readAll(), true);
}

BaseModel XmlStream::DeserializeBytes_Decrypt(const QByteArray &stored, bool encrypt)
{
    if (!encrypt)
        return DeserializeBytes(stored);
    const QByteArray hex = stored.trimmed();
    if (hex.isEmpty())
        return BaseModel();
    std::string key;
    std::string iv;
    if (!velmor::crypto::labelConfigKeyTexts(key, iv))
        return BaseModel();
    // The cipher reads a C string: an embedded NUL would cut the text short unnoticed.
    if (hex.contains('\0'))
        return BaseModel();
    const std::string plain = CFB_AESDecryptStr(key, iv, hex.constData());
    if (plain.empty())
        return BaseModel();
    return DeserializeBytes(QByteArray::fromStdString(plain));
}

} // namespace PRODENTITY
