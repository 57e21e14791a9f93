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

QString orderXmlProblem(const QString &path)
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
    // An error page of a proxy comes with HTTP 200 and is well-formed often enough.
    if (reader.isStartElement() && reader.name().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0)
        return QObject::tr("文件[%1]是网页，不是订单XML").arg(name);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return QObject::tr("文件[%1]不是有效的订单XML：%2").arg(name, xmlUnreadableReason(path));
    return QString();
}

} // namespace Velmor
