#pragma once
// Installs the station's list templates into the test home and reads lists back with openpyxl.

#include "common/BaseFolder.h"

#define VELMOR_XLSX_FIXTURES VELMOR_SOURCE_DIR "/platform/xlsx/tests/xlsxfixtures.py"
#include "platform/xlsx/tests/XlsxFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace listtest {

inline QString templateFolder()
{
    return velmor::baseSubFolder(QStringLiteral("Config/ExcelFormTemplate"));
}

// Copies the compiled-in template as start-up does; returns its path.
inline QString installTemplate(const QString &name)
{
    QDir().mkpath(templateFolder());
    const QString target = templateFolder() + QLatin1Char('/') + name;
    QFile::remove(target);
    QFile::copy(QStringLiteral(":/MainWidget/Resources/") + name, target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return target;
}

// The file's SHA-256, empty when it cannot be read: a template leaves an export unchanged.
inline QByteArray hashOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

inline QString reportFolder()
{
    const QString folder = velmor::baseSubFolder(QStringLiteral("Report"));
    QDir().mkpath(folder);
    return folder + QLatin1Char('/');
}

// openpyxl's view of a workbook: sheets, cells (value, bold, size, border), merges, widths,
// heights and page set-up (the xlsx layer's fixture script).
inline QJsonObject inspect(const QString &path, QString *error = nullptr)
{
    return xlsxtest::fixtureJson({QStringLiteral("inspect"), path}, error);
}

// The text openpyxl reads in a cell ("" when empty), numbers as their shortest text.
inline QString text(const QJsonObject &sheet, const QString &cell)
{
    const QJsonArray v = sheet.value(QStringLiteral("cells")).toObject().value(cell).toObject()
                             .value(QStringLiteral("value")).toArray();
    if (v.isEmpty())
        return QString();
    if (v.at(0).toString() == QLatin1String("number"))
        return QString::number(v.at(1).toDouble(), 'g', 15);
    return v.at(1).toString();
}

inline QString kind(const QJsonObject &sheet, const QString &cell)
{
    const QJsonArray v = sheet.value(QStringLiteral("cells")).toObject().value(cell).toObject()
                             .value(QStringLiteral("value")).toArray();
    return v.isEmpty() ? QString() : v.at(0).toString();
}

inline QJsonObject cell(const QJsonObject &sheet, const QString &ref)
{
    return sheet.value(QStringLiteral("cells")).toObject().value(ref).toObject();
}

inline QStringList merged(const QJsonObject &sheet)
{
    QStringList out;
    for (const auto v : sheet.value(QStringLiteral("merged")).toArray())
        out << v.toString();
    return out;
}

} // namespace listtest
