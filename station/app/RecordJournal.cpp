/*
 * Keeps a file of JSON lines that grows by one object at a time and is read back up to the first
 * line that does not parse. append() opens the file when first needed and holds it open; a failed
 * write or clear() drops the handle, so the next append() passes through open() and its check of
 * the file's end again. readEntries() needs only a path and touches no instance.
 */
#include "RecordJournal.h"
#include "common/NestingDepth.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

QString RecordJournal::journalPathOf(const QString &recordPath)
{
    return recordPath + QStringLiteral(".journal");
}

RecordJournal::RecordJournal(const QString &journalPath)
    : m_path(journalPath)
{
}

// Defined here because the unique_ptr can only delete a QFile whose full type is known, and the
// header merely declares it.
RecordJournal::~RecordJournal() = default;

bool RecordJournal::open()
{
    if (m_file && m_file->isOpen())
        return true;
    // A line cut by a kill would glue itself to the next line written, and the replay stops at
    // the first damaged line: the cut part goes first.
    QFile existing(m_path);
    if (existing.size() > 0 && existing.open(QIODevice::ReadWrite)) {
        existing.seek(existing.size() - 1);
        if (existing.read(1) != "\n") {
            existing.seek(0);
            // Keeps everything up to the last newline: if that is at index 7, 8 bytes stay.
            // Without any newline, -1 + 1 = 0 empties the file.
            const int lastEnd = existing.readAll().lastIndexOf('\n');
            if (!existing.resize(lastEnd + 1)) {
                m_error = existing.errorString();
                return false;
            }
        }
        existing.close();
    }
    m_file = std::make_unique<QFile>(m_path);
    // Unbuffered: every line reaches the system before append() returns.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = m_file->errorString();
        m_file.reset();
        return false;
    }
    return true;
}

bool RecordJournal::append(const QJsonObject &entry)
{
    if (!open())
        return false;
    QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    line.append('\n');
    // The size to return to if the line cannot be written whole.
    const qint64 before = m_file->size();
    if (m_file->write(line) != line.size()) {
        m_error = m_file->errorString();
        // Cut a partial line off again, so that the next good line is not glued to it.
        m_file->resize(before);
        m_file.reset();
        return false;
    }
    return true;
}

bool RecordJournal::clear()
{
    // The append handle is closed first; the next append() opens the emptied file afresh.
    m_file.reset();
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = file.errorString();
        return false;
    }
    return true;
}

bool RecordJournal::isEmpty() const
{
    // A missing file has size 0 here, so it counts as empty too.
    return QFileInfo(m_path).size() == 0;
}

QList<QJsonObject> RecordJournal::readEntries(const QString &journalPath, bool *torn, Damage *damage)
{
    QList<QJsonObject> entries;
    if (torn)
        *torn = false;
    if (damage)
        *damage = Damage();
    QFile file(journalPath);
    if (!file.exists())
        return entries;
    if (!file.open(QIODevice::ReadOnly)) {
        if (damage)
            *damage = {1, file.errorString()};
        return entries;
    }
    const QByteArray data = file.readAll();
    int start = 0;
    while (start < data.size()) {
        const int end = data.indexOf('\n', start);
        if (end < 0) {
            if (torn)
                *torn = true; // killed mid-line
            break;
        }
        QJsonParseError error;
        const QJsonDocument doc = velmor::jsonFromOutside(data.mid(start, end - start), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            if (damage) {
                damage->line = entries.size() + 1;
                damage->why = error.error != QJsonParseError::NoError
                                  ? QCoreApplication::translate("RecordJournal", "不是JSON：%1").arg(error.errorString())
                                  : QCoreApplication::translate("RecordJournal", "不是JSON对象");
            }
            break;
        }
        entries.append(doc.object());
        start = end + 1;
    }
    return entries;
}
