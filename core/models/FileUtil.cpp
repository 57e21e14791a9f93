/*
 * Loads entities from XML order files and writes text files in a chosen encoding. Each loader
 * hands a fixed path of element names to load(), which parses the files one after another into
 * element trees and lets collect() descend from each root. The root's own name is not checked, as
 * matching starts with its children. Writing encodes the whole text in memory first and touches
 * the disk only once that has succeeded.
 */
#include "FileUtil.h"

#include "BaseLine.h"
#include "Cabinet.h"
#include "Metal.h"
#include "Sliding.h"
#include "Table.h"
#include "XmlStream.h"

#include "common/AtomicFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextCodec>

using namespace PRODENTITY;

namespace {

// NotEmpty skips an element with neither attributes, text nor children; text counts because the
// XML reader stores it as a property under the element's own name.
enum class Content { Any, NotEmpty };

// Follows `path` down from `element` (names compared exactly) and makes an entity from
// each element at its end; returns how many were made.
template <class Entity>
int collect(const BaseModel &element, const QStringList &path, int depth, Content content,
            QList<QSharedPointer<Entity>> &out)
{
    int found = 0;
    for (const BaseModel &child : element.ChildNodes()) {
        if (child.get_Name() != path.at(depth))
            continue;
        // For the path Cabinet, Hardwares, Hardware the calls run at depths 0, 1 and 2; only at 2
        // does depth + 1 reach the path's size of 3, so that an entity is made.
        if (depth + 1 < path.size()) {
            found += collect(child, path, depth + 1, content, out);
        } else if (content == Content::Any || !child.Keys().isEmpty() || !child.ChildNodes().isEmpty()) {
            out.append(QSharedPointer<Entity>::create(child, true));
            ++found;
        }
    }
    return found;
}

template <class Entity>
QList<QSharedPointer<Entity>> load(const QStringList &paths, const QStringList &elementPath,
                                   Content content = Content::Any, QStringList *filesWithout = nullptr)
{
    QList<QSharedPointer<Entity>> entities;
    for (const QString &file : paths) {
        const BaseModel root = XmlStream::DeserializeXml(file);
        // collect() must stay the first operand: it fills the list, and would be skipped for
        // callers that pass no filesWithout if the order were swapped.
        if (collect(root, elementPath, 0, content, entities) == 0 && filesWithout)
            filesWithout->append(file);
    }
    return entities;
}

// The first character (a whole surrogate pair counts as one) that `codec` cannot hold.
QString firstUnencodable(QTextCodec &codec, const QString &content)
{
    for (int i = 0; i < content.size(); ++i) {
        const int length = content.at(i).isHighSurrogate() && i + 1 < content.size() ? 2 : 1;
        // A fresh state for each character keeps an earlier failure from being counted again.
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        codec.fromUnicode(content.constData() + i, length, &state);
        if (state.invalidChars > 0 || state.remainingChars > 0)
            return content.mid(i, length);
        i += length - 1;
    }
    return QString();
}

} // namespace

QList<QSharedPointer<CCabinet>> FileUtil::ComAPI_LoadCabinet(QStringList paths, QString &error)
{
    QStringList filesWithout;
    const auto cabinets = load<CCabinet>(paths, {QStringLiteral("Cabinet")}, Content::Any, &filesWithout);
    for (const QString &file : qAsConst(filesWithout)) {
        error += QCoreApplication::translate("FileUtil", "文件[%1]不是Velmor拆单文件格式，请导入正确拆单文件；")
                     .arg(QFileInfo(file).fileName());
    }
    return cabinets;
}

QList<QSharedPointer<CHardware>> FileUtil::ComAPI_LoadHardware(QStringList paths)
{
    return load<CHardware>(paths, {QStringLiteral("Cabinet"), QStringLiteral("Hardwares"), QStringLiteral("Hardware")});
}

QList<QSharedPointer<CSliding>> FileUtil::ComAPI_LoadSliding(QStringList paths)
{
    return load<CSliding>(paths, {QStringLiteral("Cabinet"), QStringLiteral("Sliding")});
}

QList<QSharedPointer<CTables>> FileUtil::ComAPI_LoadTables(QStringList paths)
{
    return load<CTables>(paths, {QStringLiteral("tables")}, Content::NotEmpty);
}

QList<QSharedPointer<CBaseLine>> FileUtil::ComAPI_LoadBaseLine(QStringList paths)
{
    return load<CBaseLine>(paths, {QStringLiteral("baseLine")}, Content::NotEmpty);
}

void FileUtil::WriteFile(const QString &path, const QString &content, TextCode code, QString &error)
{
    QTextCodec *codec = nullptr;
    switch (code) {
    case GB18030:
        codec = QTextCodec::codecForName("GB18030");
        break;
    case UTF8:
    case UTF8_BOM:
        codec = QTextCodec::codecForName("UTF-8");
        break;
    case Big5:
        codec = QTextCodec::codecForName("Big5");
        break;
    }
    // Reached when Qt has no codec of that name or `code` is outside the enum; text that the
    // locale's codec cannot hold is still caught below.
    if (!codec)
        codec = QTextCodec::codecForLocale();

    // IgnoreHeader stops the codec from adding a byte-order mark, so UTF8_BOM gets exactly the one
    // put in by hand.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QByteArray bytes;
    if (code == UTF8_BOM)
        bytes = QByteArrayLiteral("\xEF\xBB\xBF");
    bytes += codec->fromUnicode(content.constData(), content.size(), &state);
    // remainingChars is above 0 when the text ends in half a surrogate pair.
    if (state.invalidChars > 0 || state.remainingChars > 0) {
        // A file with "?" in place of text would pass for a good one.
        error += QCoreApplication::translate("FileUtil", "写入文件失败【%1】").arg(path)
                 + QCoreApplication::translate("FileUtil", "：编码%1无法表示字符“%2”；")
                       .arg(QString::fromLatin1(codec->name()), firstUnencodable(*codec, content));
        return;
    }

    if (path.isEmpty() || !velmor::writeFileAtomically(path, bytes))
        error += QCoreApplication::translate("FileUtil", "写入文件失败【%1】").arg(path);
}
