#pragma once
// The journal of a local run record (sort, inbound, outbound). Each confirmed scan appends
// one line, written through to the file before the scan is counted, so a killed station
// loses nothing it confirmed; the record itself is replaced atomically only now and then
// (page idle, change of task), after which the journal is emptied. Readers apply whole
// lines and ignore a torn last one.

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

    // The whole lines of a journal (a missing file has none); a last line without its newline
    // or that is not a JSON object is torn and left out, and `torn` says so.
    static QList<QJsonObject> readEntries(const QString &journalPath, bool *torn = nullptr);

private:
    bool open();

    QString m_path;
    QString m_error;
    std::unique_ptr<QFile> m_file;
};
