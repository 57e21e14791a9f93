/*
 * Keeps the pack entries of one run in a JSON file with a journal beside it, so that a change
 * survives even if the program is killed before the file is rewritten. Each change is appended to
 * the journal first and applied in memory after that; flush later writes the whole record and
 * empties the journal. Loading reads the file and replays the journal over it, refusing the record
 * as a whole if a part does not fit. PageRunRecord wraps this for a page, adding its current file
 * path, its error text and the outcome of the last write.
 */
#include "PackRunRecord.h"

#include "common/AtomicFile.h"
#include "common/SafePath.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString putKey = QStringLiteral("put");
const QString dropKey = QStringLiteral("drop");
const QString packNoKey = QStringLiteral("packNo");
// A run record of even a very large order is a few megabytes; a bigger file is not one.
constexpr qint64 largestRecord = 64 * 1024 * 1024;

} // namespace

// The entry shape is used twice, inside the shape of the whole file and alone for journal lines,
// so both sources meet the same rule. An empty `fits` switches the check against the run off.
PackRunRecord::PackRunRecord(const QString &entriesKey, const RecordShape &header, const RecordShape &entry,
                             const RunCheck &fits)
    : m_entriesKey(entriesKey)
    , m_shape(RecordShape(header).required(entriesKey, RecordShape::arrayOf(entry)))
    , m_entryShape(entry)
    , m_fits(fits)
{
}

RecordShape PackRunRecord::defaultEntryShape()
{
    // putInMemory files entries by packNo. A custom entry shape has to require it too, or entries
    // without one would all share the empty key and replace each other.
    return RecordShape::object().required(packNoKey, RecordShape::key());
}

PackRunRecord::~PackRunRecord()
{
    close();
}

// Tries stem.json, then stem-2.json up to stem-999.json. The result is empty when joinInside gives
// no path or all these names are taken. A journal left without its record also makes a name count
// as taken.
QString PackRunRecord::newRecordPath(const QString &folder, const QString &stem)
{
    QDir().mkpath(folder);
    for (int n = 1; n < 1000; ++n) {
        const QString name = stem + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".json");
        const QString path = velmor::joinInside(folder, name);
        if (path.isEmpty())
            return QString();
        // A second run of the same order within one second must not overwrite the first.
        if (!QFileInfo::exists(path) && !QFileInfo::exists(RecordJournal::journalPathOf(path)))
            return path;
    }
    return QString();
}

QList<QJsonObject> PackRunRecord::entries() const
{
    return m_order.values();
}

// Forgets the record without writing anything; close is the call that flushes first.
void PackRunRecord::reset()
{
    m_journal.reset();
    m_dirty = false;
    m_path.clear();
    m_header = QJsonObject();
    m_order.clear();
    m_sequenceOf.clear();
    m_sourceOf.clear();
    m_nextSequence = 0;
}

// A pack put again gets a new, higher number and so counts as the latest. After A, B and A again,
// number 0 is gone, B has 1 and A has 2. m_order and m_sequenceOf must change together, or an old
// entry could no longer be found for removal.
void PackRunRecord::putInMemory(const QJsonObject &entry)
{
    const QString packNo = entry.value(packNoKey).toString();
    const auto old = m_sequenceOf.constFind(packNo);
    if (old != m_sequenceOf.constEnd())
        m_order.remove(old.value());
    m_order.insert(m_nextSequence, entry);
    m_sequenceOf.insert(packNo, m_nextSequence);
    ++m_nextSequence;
}

// An empty result means the change fits. A put is tested against the entry shape and, if asked
// for, against the run; a drop needs only a string as its pack number.
QString PackRunRecord::misfit(const QJsonObject &change, bool checkRun) const
{
    if (change.contains(putKey)) {
        const QJsonValue entry = change.value(putKey);
        const QString wrong = m_entryShape.mismatch(entry);
        if (!wrong.isEmpty() || !checkRun || !m_fits)
            return wrong;
        return m_fits(m_header, entry.toObject());
    }
    if (change.value(dropKey).isString())
        return QString();
    return QCoreApplication::translate("PackRunRecord", "不是包的记录或撤销");
}

void PackRunRecord::apply(const QJsonObject &change)
{
    if (change.contains(putKey)) {
        putInMemory(change.value(putKey).toObject());
        return;
    }
    // Dropping a pack that is not there changes nothing, so replaying the same drop twice does no
    // harm.
    const auto old = m_sequenceOf.find(change.value(dropKey).toString());
    if (old != m_sequenceOf.end()) {
        m_order.remove(old.value());
        m_sequenceOf.erase(old);
    }
}

QByteArray PackRunRecord::toJson() const
{
    QJsonObject all = m_header;
    QJsonArray entries;
    for (const QJsonObject &e : m_order)
        entries.append(e);
    all.insert(m_entriesKey, entries);
    return QJsonDocument(all).toJson(QJsonDocument::Indented);
}

bool PackRunRecord::create(const QString &path, const QJsonObject &header, const QJsonObject &firstEntry,
                           QString *error)
{
    // Writes out pending changes of the record open until now, before its state is replaced.
    close();
    m_path = path;
    m_header = header;
    // The header is kept without the entries, because toJson adds them from m_order under this
    // key.
    m_header.remove(m_entriesKey);
    putInMemory(firstEntry);
    m_journal = std::make_unique<RecordJournal>(RecordJournal::journalPathOf(path));
    // Any journal left under this name belongs to no record any more.
    m_journal->clear();
    if (!velmor::writeFileAtomically(path, toJson(), error)) {
        reset();
        return false;
    }
    return true;
}

// The record open before is closed first, so after a failed load no record is open, not the
// earlier one.
bool PackRunRecord::load(const QString &path, QString *error)
{
    close();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Checked before readAll, so an oversized file is never taken into memory. A file of exactly
    // 67108864 bytes still passes.
    if (file.size() > largestRecord) {
        if (error)
            *error = QStringLiteral("%1: more than %2 bytes, not a run record").arg(path).arg(largestRecord);
        return false;
    }
    QJsonDocument doc;
    QString wrong;
    if (!RecordShape::read(file.readAll(), m_shape, &doc, &wrong)) {
        if (error)
            *error = wrong;
        return false;
    }
    m_header = doc.object();
    const QJsonArray entries = m_header.value(m_entriesKey).toArray();
    m_header.remove(m_entriesKey);
    // Refused whole: a record of which a part is taken would be written back without the rest.
    const auto refuse = [this, error](const QString &why) {
        reset();
        if (error)
            *error = why;
        return false;
    };
    for (int i = 0; i < entries.size(); ++i) {
        const QString source = QStringLiteral("%1[%2]").arg(m_entriesKey).arg(i);
        const QString wrong = m_fits ? m_fits(m_header, entries.at(i).toObject()) : QString();
        if (!wrong.isEmpty())
            return refuse(source + QStringLiteral(" ") + wrong);
        putInMemory(entries.at(i).toObject());
        // Remembers where each pack's entry came from, such as index 0 of the entries array. A
        // later put in the journal overrides this with its line.
        m_sourceOf.insert(entries.at(i).toObject().value(packNoKey).toString(), source);
    }
    const QString journalPath = RecordJournal::journalPathOf(path);
    const auto lineText = [&journalPath](int line) {
        return QDir::toNativeSeparators(journalPath) + QLatin1Char(' ')
               + QCoreApplication::translate("PackRunRecord", "第%1行：").arg(line);
    };
    bool torn = false;
    RecordJournal::Damage damage;
    const QList<QJsonObject> changes = RecordJournal::readEntries(journalPath, &torn, &damage);
    // Damage refuses the record, whereas a last line cut short is only reported below and left
    // out.
    if (damage.line > 0)
        return refuse(lineText(damage.line) + damage.why);
    for (int i = 0; i < changes.size(); ++i) {
        const QString wrong = misfit(changes.at(i), true);
        if (!wrong.isEmpty())
            return refuse(lineText(i + 1) + wrong);
        apply(changes.at(i));
        if (changes.at(i).contains(putKey))
            m_sourceOf.insert(changes.at(i).value(putKey).toObject().value(packNoKey).toString(), lineText(i + 1));
    }
    if (torn)
        qWarning().noquote() << "record journal of" << path << "ends in a line cut by a kill; it is left out";
    // Path and journal are set only after everything has been accepted. m_dirty stays false even
    // when lines were replayed: they remain in the journal until a further change makes flush
    // rewrite the file.
    m_path = path;
    m_journal = std::make_unique<RecordJournal>(journalPath);
    return true;
}

bool PackRunRecord::journal(const QJsonObject &change, QString *error)
{
    if (!m_journal) {
        if (error)
            *error = QStringLiteral("no record open");
        return false;
    }
    // A line of no entry is never written. The run is checked when the record is read back:
    // a page's run may take in orders after its record was made.
    const QString wrong = misfit(change, false);
    if (!wrong.isEmpty()) {
        if (error)
            *error = wrong;
        return false;
    }
    // The journal comes before memory: if the append fails, the entries in memory stay as they
    // were and the caller gets the error.
    if (!m_journal->append(change)) {
        if (error)
            *error = m_journal->errorString();
        return false;
    }
    m_dirty = true;
    apply(change);
    return true;
}

bool PackRunRecord::put(const QJsonObject &entry, QString *error)
{
    return journal(QJsonObject{{putKey, entry}}, error);
}

bool PackRunRecord::drop(const QString &packNo, QString *error)
{
    return journal(QJsonObject{{dropKey, packNo}}, error);
}

// If the rewrite fails, m_dirty stays set and the journal keeps its lines, so a later call tries
// again.
bool PackRunRecord::flush(QString *error)
{
    if (!isOpen() || !m_dirty)
        return true;
    if (!velmor::writeFileAtomically(m_path, toJson(), error))
        return false;
    // The record holds every journalled change now; replaying them would change nothing, so
    // a kill before the journal is emptied loses nothing either.
    m_dirty = false;
    if (!m_journal->clear())
        qWarning().noquote() << "record journal" << m_journal->path() << "not emptied:" << m_journal->errorString();
    return true;
}

// The state is dropped even if the flush failed; the changes are then still in the journal, and
// the next load of this path replays them.
void PackRunRecord::close()
{
    if (isOpen()) {
        QString error;
        if (!flush(&error))
            qWarning().noquote() << "record" << m_path << "not rewritten:" << error << "(its journal keeps the changes)";
    }
    reset();
}

PageRunRecord::PageRunRecord(const QString &entriesKey, const RecordShape &header, const RecordShape &entry,
                             QString &recordFile, QString &errorText, const PackRunRecord::RunCheck &fits)
    : m_recordFile(recordFile)
    , m_errorText(errorText)
    , m_record(entriesKey, header, entry, fits)
{
}

// Returns false so that a caller can report and leave in one statement. Failures in open do not
// come through here, as they say nothing about a write.
bool PageRunRecord::fail(const QString &text)
{
    m_errorText = text;
    m_lastWriteOk = false;
    return false;
}

// An empty file counts as missing, just like an empty path.
bool PageRunRecord::fileMissing() const
{
    const QFileInfo file(m_recordFile);
    return m_recordFile.isEmpty() || !file.exists() || file.size() == 0;
}

// A record already open under this path is kept as it is in memory and not read again.
bool PageRunRecord::open(const QString &openFailure)
{
    if (m_record.isOpen() && m_record.path() == m_recordFile)
        return true;
    // Tried separately so that an unreadable file gives the caller's own text, while a problem
    // with the content gives the one from load. A failure here leaves a record opened earlier
    // untouched.
    if (!QFile(m_recordFile).open(QIODevice::ReadOnly)) {
        m_errorText = openFailure;
        return false;
    }
    QString error;
    if (!m_record.load(m_recordFile, &error)) {
        m_errorText = error;
        return false;
    }
    return true;
}

bool PageRunRecord::create(const QString &folder, const QString &stem, const QJsonObject &header,
                           const QJsonObject &entry, const QString &failure)
{
    // The outside names in the stem make one file-name component; a second run in the same
    // second gets its own name instead of overwriting the first.
    const QString path = PackRunRecord::newRecordPath(folder, stem);
    // Even without a free name a path is set, so that the failure text can name the file.
    m_recordFile = path.isEmpty() ? folder + QLatin1Char('/') + stem + QStringLiteral(".json") : path;
    QString error;
    if (path.isEmpty() || !m_record.create(path, header, entry, &error)) {
        qWarning().noquote() << "record" << m_recordFile << "not created:" << error;
        return fail(failure.arg(m_recordFile));
    }
    m_lastWriteOk = true;
    return true;
}

// `drop` decides which argument counts: dropPackNo when true, entry when false. A record must be
// open, or the journal step fails, and `failure` needs a %1 for the file path.
bool PageRunRecord::change(const QJsonObject &entry, const QString &dropPackNo, bool drop, const QString &failure)
{
    QString error;
    const bool ok = drop ? m_record.drop(dropPackNo, &error) : m_record.put(entry, &error);
    if (!ok)
        return fail(failure.arg(m_recordFile) + QLatin1Char(' ') + error);
    m_lastWriteOk = true;
    return true;
}

// A failure is only logged and leaves the error text and m_lastWriteOk alone, because the changes
// are still held by the journal.
bool PageRunRecord::flush()
{
    QString error;
    if (m_record.flush(&error))
        return true;
    qWarning().noquote() << "record" << m_record.path() << "not rewritten:" << error << "(its journal keeps the changes)";
    return false;
}
