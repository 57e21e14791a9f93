#include "RecordJournal.h"

#include "common/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

RecordJournal::RecordJournal() = default;

RecordJournal::RecordJournal(const QString &recordPath)
    : m_recordPath(recordPath)
{
}

RecordJournal::~RecordJournal() = default;

QString RecordJournal::journalPathFor(const QString &recordPath)
{
    return recordPath.isEmpty() ? QString() : recordPath + QStringLiteral(".journal");
}

void RecordJournal::setRecordPath(const QString &recordPath)
{
    if (recordPath == m_recordPath)
        return;
    close();
    m_recordPath = recordPath;
    m_dirty = false;
}

void RecordJournal::close()
{
    m_file.reset();
}

bool RecordJournal::append(const QJsonObject &change, QString *error)
{
    if (m_recordPath.isEmpty()) {
        if (error)
            *error = QStringLiteral("no record file");
        return false;
    }
    if (!m_file) {
        m_file.reset(new QFile(journalPath()));
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Append)) {
            if (error)
                *error = m_file->errorString();
            m_file.reset();
            return false;
        }
    }
    QByteArray line = QJsonDocument(change).toJson(QJsonDocument::Compact);
    line.append('\n');
    // Written through to the system before the change counts: a killed station keeps it.
    if (m_file->write(line) != line.size() || !m_file->flush()) {
        if (error)
            *error = m_file->errorString();
        m_file.reset();
        return false;
    }
    m_dirty = true;
    return true;
}

bool RecordJournal::rewrite(const QByteArray &content, QString *error)
{
    if (m_recordPath.isEmpty()) {
        if (error)
            *error = QStringLiteral("no record file");
        return false;
    }
    if (!velmor::writeFileAtomically(m_recordPath, content, error))
        return false;
    // The record now holds every line; replaying them again would change nothing, so a
    // kill before the journal is gone loses nothing either.
    close();
    QFile::remove(journalPath());
    m_dirty = false;
    return true;
}

QList<QJsonObject> RecordJournal::readChanges(const QString &recordPath, bool *torn)
{
    if (torn)
        *torn = false;
    QList<QJsonObject> changes;
    QFile file(journalPathFor(recordPath));
    if (recordPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return changes;
    const QByteArray all = file.readAll();
    int start = 0;
    while (start < all.size()) {
        const int end = all.indexOf('\n', start);
        if (end < 0) {
            // No line end: the write of this line was cut.
            if (torn)
                *torn = true;
            break;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(all.mid(start, end - start), &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
            if (torn)
                *torn = true;
            break;
        }
        changes.append(doc.object());
        start = end + 1;
    }
    return changes;
}
