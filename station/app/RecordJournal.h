#pragma once
// The journal of a local run record (sort, inbound, outbound): each confirmed change is
// appended as one line and flushed before the scan counts, so a killed station loses
// nothing; when the page falls idle or the task changes, the whole record is rewritten
// atomically and the journal starts empty. Readers apply whole lines only: a last line
// cut by a kill is ignored.

#include <QJsonObject>
#include <QList>
#include <QScopedPointer>
#include <QString>

class QFile;

class RecordJournal
{
public:
    RecordJournal();
    explicit RecordJournal(const QString &recordPath);
    ~RecordJournal();
    RecordJournal(const RecordJournal &) = delete;
    RecordJournal &operator=(const RecordJournal &) = delete;

    // The record this journal belongs to; a change closes the open journal.
    void setRecordPath(const QString &recordPath);
    QString recordPath() const { return m_recordPath; }
    QString journalPath() const { return journalPathFor(m_recordPath); }
    static QString journalPathFor(const QString &recordPath);

    // One change as one line of compact JSON, written and flushed before it returns.
    bool append(const QJsonObject &change, QString *error = nullptr);
    // Lines were appended since the record was last rewritten.
    bool isDirty() const { return m_dirty; }

    // Replaces the record with `content` (temp file, then rename) and empties the journal.
    bool rewrite(const QByteArray &content, QString *error = nullptr);
    // Closes the journal file; its lines stay for the next reader.
    void close();

    // The changes journalled for `recordPath`, in order; a torn or unreadable last line is
    // left out (`*torn` says so). Missing journal: no changes.
    static QList<QJsonObject> readChanges(const QString &recordPath, bool *torn = nullptr);

private:
    QString m_recordPath;
    QScopedPointer<QFile> m_file;
    bool m_dirty = false;
};
