#pragma once
// The resume record of one warehouse run (inbound or outbound): a JSON object with header
// keys and one array of pack entries keyed by "packNo". An entry written again replaces
// the old one and moves to the end. The record lives in memory; every change is journalled
// at once (RecordJournal) and the file is rewritten whole when the page asks (idle, change
// of task), so a killed station resumes with every confirmed change.

#include "RecordJournal.h"
#include "RecordShape.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

class PackRunRecord
{
public:
    // Why an entry of the record's shape does not belong to the run the header describes
    // (another order's pack); empty when it does.
    using RunCheck = std::function<QString(const QJsonObject &header, const QJsonObject &entry)>;

    // `header` is the shape of the record's object without its entries, `entry` that of one
    // entry; by default any header and entries that name their "packNo".
    explicit PackRunRecord(const QString &entriesKey, const RecordShape &header = RecordShape::object(),
                           const RecordShape &entry = defaultEntryShape(), const RunCheck &fits = RunCheck());
    ~PackRunRecord();
    PackRunRecord(const PackRunRecord &) = delete;
    PackRunRecord &operator=(const PackRunRecord &) = delete;

    // "%1/<stem>.json" in `folder`, made when missing; "<stem>-2.json" and so on when a
    // record (or its journal) of that name exists already. Empty when `stem` cannot be a
    // file name.
    static QString newRecordPath(const QString &folder, const QString &stem);

    bool isOpen() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QJsonObject header() const { return m_header; }
    QList<QJsonObject> entries() const;
    int entryCount() const { return m_order.size(); }

    // Writes a new record file at `path` with the header and the first entry; it becomes
    // the open record.
    bool create(const QString &path, const QJsonObject &header, const QJsonObject &firstEntry, QString *error);
    // Reads the record at `path` with its journal; it becomes the open record. A parse error
    // gives the parser's text; a file or an entry that is not of the record's shape, or not of
    // its run, is refused as well, and so is a journal line that is no change of such an
    // entry, named by its line: nothing of the record is taken and nothing written. Only a
    // torn last line (a kill mid-write) is left out, and logged.
    bool load(const QString &path, QString *error);
    // Where the entry of `packNo` was read from (the record's entry or the journal's line),
    // for a refusal that names it; empty for an entry this run wrote.
    QString sourceOf(const QString &packNo) const { return m_sourceOf.value(packNo); }
    // Adds or replaces (by "packNo") an entry, journalled before it returns; an entry not of
    // the record's shape is refused and nothing written.
    bool put(const QJsonObject &entry, QString *error);
    // Removes the entry of `packNo`; journalled even when there was none.
    bool drop(const QString &packNo, QString *error);
    // Rewrites the record file with everything journalled; nothing to do when clean.
    bool flush(QString *error);
    bool isDirty() const { return m_dirty; }
    // Flushes (failures are only logged) and forgets the record.
    void close();

    QByteArray toJson() const;

    static RecordShape defaultEntryShape();

private:
    // Why the change does not fit the record (with `checkRun`, its run as well); empty when
    // it does.
    QString misfit(const QJsonObject &change, bool checkRun) const;
    void apply(const QJsonObject &change);
    void putInMemory(const QJsonObject &entry);
    void reset();
    bool journal(const QJsonObject &change, QString *error);

    QString m_entriesKey;
    RecordShape m_shape;
    RecordShape m_entryShape;
    RunCheck m_fits;
    QString m_path;
    QJsonObject m_header;
    QMap<qint64, QJsonObject> m_order;    // write sequence -> entry
    QHash<QString, qint64> m_sequenceOf;  // packNo -> write sequence
    QHash<QString, QString> m_sourceOf;   // packNo -> where load() read it
    qint64 m_nextSequence = 0;
    std::unique_ptr<RecordJournal> m_journal;
    bool m_dirty = false; // journalled changes the record file does not hold yet
};

// The record operations of a warehouse page: they work on the page's record path and error
// text (given by reference), as the pages' own record functions do.
class PageRunRecord
{
public:
    bool flush();
    void close() { m_record.close(); }
    // The last write succeeded (true before the first).
    bool lastWriteSucceeded() const { return m_lastWriteOk; }

protected:
    PageRunRecord(const QString &entriesKey, const RecordShape &header, const RecordShape &entry, QString &recordFile,
                  QString &errorText, const PackRunRecord::RunCheck &fits = PackRunRecord::RunCheck());
    ~PageRunRecord() = default;

    // Sets the error text; the last write failed.
    bool fail(const QString &text);
    // Opens the current file unless it is open already; `openFailure` is the error text when
    // the file cannot be read.
    bool open(const QString &openFailure);
    // A new record at "<folder>/<stem>.json" (a free name), with `failure` (%1 the path) as
    // the error text when it cannot be written.
    bool create(const QString &folder, const QString &stem, const QJsonObject &header, const QJsonObject &entry,
                const QString &failure);
    // Journals a put or drop of the open record; `failure` (%1 the path) on a failed write.
    bool change(const QJsonObject &entry, const QString &dropPackNo, bool drop, const QString &failure);
    // True when the current file is missing or empty: the pages start a new one then.
    bool fileMissing() const;

    QString &m_recordFile;
    QString &m_errorText;
    PackRunRecord m_record;
    bool m_lastWriteOk = true;
};
