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
    // The widest sheet Excel has.
    static constexpr int MaxColumns = 16384;

    CImportExcelFile() = default;
    virtual ~CImportExcelFile() = default;

    // Rows keep at most `columnCount` values: the import passes its highest configured
    // column. False with errorString() set when the file is refused.
    bool readExcelFile(const QString &path, int columnCount = MaxColumns);
    bool readTextFile(const QString &path, int columnCount = MaxColumns);
    // Why the last read failed; empty when the file could not be opened.
    QString errorString() const { return m_error; }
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
    void cutRow(int columnCount);

    QList<QStringList> m_rows;
    QString m_error;
    int m_startRow = 0;
    QMap<QString, QString> m_defaults;
};
