#include "OrderFile.h"

#include "common/OutsideXml.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QXmlStreamReader>

namespace Velmor {

QString xmlUnreadableReason(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isDir())
        return QObject::tr("无法读取文件：%1").arg(QObject::tr("是一个文件夹"));
    if (!file.open(QIODevice::ReadOnly))
        return QObject::tr("无法读取文件：%1").arg(file.errorString());
    QXmlStreamReader reader;
    velmor::setXmlFile(reader, file);
    while (!reader.atEnd())
        reader.readNext();
    // The rule for outside XML says why itself; it stands at no line.
    if (reader.error() == QXmlStreamReader::CustomError)
        return reader.errorString();
    if (reader.hasError()) {
        return QObject::tr("XML格式错误：%1（第%2行，第%3列）")
            .arg(reader.errorString())
            .arg(reader.lineNumber())
            .arg(reader.columnNumber());
    }
    return QObject::tr("XML格式错误");
}

QString orderXmlProblem(const QString &path, const QString &orderNo)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (info.isFile() && info.size() == 0)
        return QObject::tr("文件[%1]为空").arg(name);
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        return QObject::tr("文件[%1]不是有效的订单XML：%2").arg(name, xmlUnreadableReason(path));
    QXmlStreamReader reader;
    velmor::setXmlFile(reader, file);
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    // An error page of a proxy or a store comes with HTTP 200 and is well-formed often
    // enough: only the order root with this order's number is an order file.
    if (reader.isStartElement() && reader.name().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0)
        return QObject::tr("文件[%1]是网页，不是订单XML").arg(name);
    const QString root = reader.isStartElement() ? reader.name().toString() : QString();
    int depth = 0;
    bool children = false;
    bool ours = false;
    QString other;
    while (!reader.atEnd()) {
        if (reader.isStartElement()) {
            children = children || depth == 1;
            ++depth;
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                if (attribute.name().compare(QLatin1String("OrderNo"), Qt::CaseInsensitive) != 0)
                    continue;
                const QStringRef number = attribute.value();
                if (number == orderNo)
                    ours = true;
                else if (!number.isEmpty() && other.isEmpty())
                    other = number.toString();
            }
        } else if (reader.isEndElement()) {
            --depth;
        }
        reader.readNext();
    }
    if (reader.hasError())
        return QObject::tr("文件[%1]不是有效的订单XML：%2").arg(name, xmlUnreadableReason(path));
    if (root != QLatin1String("Root"))
        return QObject::tr("文件[%1]的根元素是%2，不是订单XML").arg(name, root);
    if (!children)
        return QObject::tr("文件[%1]中没有订单数据，不是订单XML").arg(name);
    // Files of older tools name no order number at all; one that names only another
    // order's (in any letter case of the attribute) is that order's file.
    if (!ours && !other.isEmpty())
        return QObject::tr("文件[%1]是订单[%2]的，不是订单[%3]的订单XML").arg(name, other, orderNo);
    return QString();
}

} // namespace Velmor
