#pragma once
// One cutting list (Excel workbook, CSV or PNX file) into cabinets with panels and hardware.

#include "Cabinet.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class CImportExcelFile
{
public:
    CImportExcelFile() = default;
    virtual ~CImportExcelFile() = default;

    bool readExcelFile(const QString &path);
    bool readTextFile(const QString &path);
    // Column map: 0-based column position -> field title, for the enabled fields.
    bool loadConfig(QMap<int, QString> &columns);
    QList<QSharedPointer<PRODENTITY::CCabinet>> rowsToCabinets(const QMap<int, QString> &columns);
    void splitLine(const QString &line, QChar separator);
    // The rule for one field of the column settings, shared with the column editor: an
    // enabled field ("2") needs a column number above zero. `column` gets it, 0-based.
    static bool checkField(const QString &field, const QString &enabled, const QString &columnText, int *column,
                           QString *error);

    const QList<QStringList> &rows() const { return m_rows; }
    int startRow() const { return m_startRow; }
    const QMap<QString, QString> &defaults() const { return m_defaults; }

private:
    QList<QStringList> m_rows;
    int m_startRow = 0;
    QMap<QString, QString> m_defaults;
};
