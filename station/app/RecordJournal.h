#pragma once
// The journal of a local run record (sort, inbound, outbound). Each confirmed scan appends
// one line, written through to the file before the scan is counted, so a killed station
// loses nothing it confirmed; the record itself is replaced atomically only now and then
// (page idle, change of task), after which the journal is emptied. Readers apply whole
// lines; only a torn last line (a kill mid-write) is left out, and said.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

class QFile;

class RecordJournal
{
public:
    // The journal of a record file: "<record>.journal" beside it.
    static QString journalPathOf(const QString &recordPath);

    explicit RecordJournal(const QString &journalPath);
    ~RecordJournal();
    RecordJournal(const RecordJournal &) = delete;
    RecordJournal &operator=(const RecordJournal &) = delete;

    QString path() const { return m_path; }
    // One compact JSON line; false, with the reason in errorString(), when it could not be
    // written whole. A failed append leaves no partial line behind that a reader would apply.
    bool append(const QJsonObject &entry);
    // Empties the journal once the record holds everything it said.
    bool clear();
    bool isEmpty() const;
    QString errorString() const { return m_error; }

    // A whole line that is no JSON object: written only whole, so it is damage, and no line
    // of the journal may be applied (the scans after it would be lost in silence).
    struct Damage
    {
        int line = 0; // from 1; 0 when there is none
        QString why;
    };

    // The whole lines of a journal (a missing file has none). A last line without its newline
    // was cut by a kill and is left out, and `torn` says so. A damaged line, or a journal
    // that cannot be read, is told in `damage`; the lines before it are given.
    static QList<QJsonObject> readEntries(const QString &journalPath, bool *torn = nullptr, Damage *damage = nullptr);

private:
    bool open();

    QString m_path;
    QString m_error;
    std::unique_ptr<QFile> m_file;
};
