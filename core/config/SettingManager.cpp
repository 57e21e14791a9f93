#include "SettingManager.h"
#include "SettingManager_p.h"

#include "BaseFolder.h"

#include "common/AtomicFile.h"
#include "common/FileStamp.h"
#include "common/SettingsFile.h"
#include "common/TextDecoding.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QSettings>
#include <QStringList>
#include <QTemporaryFile>
#include <QTextCodec>

#include <algorithm>
#include <functional>

Q_LOGGING_CATEGORY(lcSettings, "velmor.core.settings")

QMap<QString, QSharedPointer<SettingManager>> SettingManager::m_mapInstance;

namespace {

QAtomicInt parses;

QByteArray fileBytes(const QString &path)
{
    return velmor::settingsFileBytes(path);
}

QString tooLargeText()
{
    return velmor::settingsTooLargeText();
}

// The key QSettings would look a group's key up by.
QString keyPath(const QString &group, const QString &key)
{
    return (group + QLatin1Char('/') + key).split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// Non-ASCII values would otherwise be written as escapes and read back as Latin-1.
// A file that is not valid UTF-8 was written by an older tool, in GB18030.
void useCodecOf(QSettings &settings, const QByteArray &bytes)
{
    settings.setIniCodec(velmor::isValidUtf8(bytes) ? "UTF-8" : "GB18030");
}

// Writes go out in UTF-8, which would turn the GB18030 text of a legacy file into
// replacement characters: such a file is first rewritten in UTF-8, text for text.
// A file that is neither is left as it is and the write refused.
bool makeUtf8(const QString &path, QByteArray &bytes, QString *error)
{
    if (velmor::isValidUtf8(bytes))
        return true;
    QString text;
    if (!velmor::isUtf8OrGb18030Text(bytes) || !velmor::decodeGb18030Exactly(bytes, &text)) {
        *error = QStringLiteral("the file is neither UTF-8 nor GB18030 text; it was left as it is");
        return false;
    }
    const QByteArray utf8 = text.toUtf8();
    if (!velmor::writeFileAtomically(path, utf8, error))
        return false;
    bytes = utf8;
    return true;
}

// QSettings reads an unquoted value with a comma as a list and cuts one at a semicolon,
// so a hand-edited "plain,pw;x" would read empty and be written back changed. Such values
// are put in quotes, which keeps their text (escapes mean the same inside quotes). A
// semicolon after a blank starts a comment, as it always did: "30 ; seconds" reads "30",
// and the comment stays outside the quotes.
QString quoteBareLists(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    bool changed = false;
    for (QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('[')) || trimmed.startsWith(QLatin1Char(';'))
            || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const bool cr = line.endsWith(QLatin1Char('\r'));
        QString value = line.mid(eq + 1).trimmed();
        QString comment;
        for (int i = 1; i < value.size(); ++i) {
            if (value.at(i) == QLatin1Char(';') && (value.at(i - 1) == QLatin1Char(' ') || value.at(i - 1) == QLatin1Char('\t'))) {
                comment = QLatin1Char(' ') + value.mid(i);
                value = value.left(i).trimmed();
                break;
            }
        }
        if (value.contains(QLatin1Char('"')) || value.startsWith(QLatin1Char('@')) || value.startsWith(QLatin1Char(';'))
            || !(value.contains(QLatin1Char(',')) || value.contains(QLatin1Char(';'))))
            continue;
        line = line.left(eq + 1) + QLatin1Char('"') + value + QLatin1Char('"') + comment
            + (cr ? QStringLiteral("\r") : QString());
        changed = true;
    }
    return changed ? lines.join(QLatin1Char('\n')) : text;
}

// The file's text with bare lists quoted; null when nothing needs quoting.
QString quotedText(const QByteArray &bytes)
{
    const QString text = velmor::isValidUtf8(bytes) ? QString::fromUtf8(bytes)
                                                    : QTextCodec::codecForName("GB18030")->toUnicode(bytes);
    const QString quoted = quoteBareLists(text);
    return quoted == text ? QString() : quoted;
}

// Before a write: bare lists of an (already UTF-8) file are quoted in place; the text
// every value reads as stays the same.
bool quoteBareListsInFile(const QString &path, QByteArray &bytes, QString *error)
{
    const QString quoted = quotedText(bytes);
    if (quoted.isNull())
        return true;
    const QByteArray utf8 = quoted.toUtf8();
    if (!velmor::writeFileAtomically(path, utf8, error))
        return false;
    bytes = utf8;
    return true;
}

bool committed(QSettings &settings, const QByteArray &before, QString *error)
{
    settings.sync();
    bool written = true;
    switch (settings.status()) {
    case QSettings::NoError:
        break;
    case QSettings::AccessError:
        written = false;
        break;
    case QSettings::FormatError:
        // A file the INI reader finds fault with (a byte-order mark, an unclosed
        // section, a line without "=") is rewritten all the same, but that status
        // then hides a failed write: the file tells whether the write happened.
        written = fileBytes(settings.fileName()) != before;
        break;
    }
    if (!written)
        *error = QStringLiteral("access denied");
    return written;
}

// Every write is made on a copy of the file (legacy text turned UTF-8, bare lists quoted, the
// change itself), which replaces the file in one step only when it stays within the bound:
// a file written past it would be refused at the next read, every setting lost.
bool writeThroughCopy(const QString &path, bool listValues, const std::function<void(QSettings &)> &change,
                      QString *error)
{
    const QFileInfo info(path);
    if (info.size() > velmor::kMaxSettingsFileBytes) {
        *error = tooLargeText();
        return false;
    }
    if (info.exists() && !info.isWritable()) {
        *error = QStringLiteral("access denied");
        return false;
    }
    const QByteArray original = fileBytes(path);
    if (original.size() > velmor::kMaxSettingsFileBytes) {
        *error = tooLargeText();
        return false;
    }
    QTemporaryFile copy;
    if (!copy.open() || copy.write(original) != original.size() || !copy.flush()) {
        *error = copy.errorString();
        return false;
    }
    copy.close();
    QByteArray before = original;
    if (!makeUtf8(copy.fileName(), before, error) || (!listValues && !quoteBareListsInFile(copy.fileName(), before, error)))
        return false;
    {
        QSettings settings(copy.fileName(), QSettings::IniFormat);
        useCodecOf(settings, before);
        change(settings);
        if (!committed(settings, before, error))
            return false;
    }
    const QByteArray after = fileBytes(copy.fileName());
    if (after.size() > velmor::kMaxSettingsFileBytes) {
        *error = tooLargeText();
        return false;
    }
    if (after == original && info.exists())
        return true;
    if (!QDir().mkpath(info.absolutePath())) {
        *error = QStringLiteral("the folder %1 cannot be made").arg(info.absolutePath());
        return false;
    }
    if (!velmor::writeFileAtomically(path, after, error))
        return false;
    if (!velmor::isValidUtf8(original))
        qCInfo(lcSettings).noquote() << "settings file" << path << "rewritten from GB18030 in UTF-8";
    return true;
}

void warnNotWritten(const QString &path, const QString &what, const QString &error)
{
    qCWarning(lcSettings).noquote() << "could not write" << what << "to" << path << "(" + error + ")";
}

} // namespace

struct SettingManager::Snapshot
{
    velmor::SettingsFileText file;
    QString fault;   // why the file is not read; empty when it reads
    QHash<QString, QVariant> values;
};

struct SettingManager::Cache
{
    QMutex mutex;
    std::shared_ptr<const Snapshot> snapshot;
};

namespace velmor {

int settingsParsesForTest()
{
    return parses.loadAcquire();
}

} // namespace velmor

SettingManager::SettingManager(const QString &path)
    : m_path(path)
    , m_cache(std::make_unique<Cache>())
{
}

SettingManager::~SettingManager() = default;

std::shared_ptr<const SettingManager::Snapshot> SettingManager::snapshot() const
{
    return velmor::settingsSnapshot(m_path, m_cache->mutex, m_cache->snapshot, [this](Snapshot &next) {
        const QByteArray &bytes = next.file.bytes;
        next.fault = next.file.fault;
        if (next.fault.isEmpty() && !velmor::isUtf8OrGb18030Text(bytes)) {
            const qsizetype at = velmor::undecodableOffset(bytes);
            // Text in an encoding the settings layer does not read (UTF-16) has no damaged line.
            next.fault = velmor::damagedUtf8Text(at >= 0 ? velmor::lineOfOffset(bytes, at) : 1);
        }
        if (next.fault.isEmpty() && next.file.stamp.isFile) {
            parses.ref();
            std::unique_ptr<QSettings> settings = settingsOf(bytes);
            if (settings) {
                const QStringList keys = settings->allKeys();
                next.values.reserve(keys.size());
                for (const QString &key : keys)
                    next.values.insert(key, settings->value(key));
            }
        }
    });
}

void SettingManager::forgetSnapshot()
{
    QMutexLocker lock(&m_cache->mutex);
    m_cache->snapshot.reset();
}

QSharedPointer<SettingManager> SettingManager::getSetting(QString path)
{
    if (path.isEmpty())
        path = Velmor::basePath(QStringLiteral("Config/setting.ini"));
    auto it = m_mapInstance.constFind(path);
    if (it != m_mapInstance.constEnd())
        return it.value();
    QSharedPointer<SettingManager> instance(new SettingManager(path));
    m_mapInstance.insert(path, instance);
    return instance;
}

void SettingManager::setListValues(bool lists)
{
    m_listValues = lists;
}

QString SettingManager::settingPath() const
{
    return m_path;
}

QString SettingManager::textFault() const
{
    if (!QFileInfo(m_path).isFile())
        return QString();
    return snapshot()->fault;
}

QVariant SettingManager::value(const QString &group, const QString &key) const
{
    // Read as GB18030, damaged UTF-8 would give U+FFFD in place of what the file said.
    const std::shared_ptr<const Snapshot> current = snapshot();
    return current->fault.isEmpty() ? current->values.value(keyPath(group, key)) : QVariant();
}

std::unique_ptr<QSettings> SettingManager::reader() const
{
    const std::shared_ptr<const Snapshot> current = snapshot();
    return current->fault.isEmpty() ? settingsOf(current->file.bytes) : nullptr;
}

std::unique_ptr<QSettings> SettingManager::settingsOf(const QByteArray &bytes) const
{
    // Always read from a copy of these very bytes, one that lives as long as the reader:
    // QSettings keeps a file's text for as long as its size and modification time stay the
    // same, so a file replaced by one of the same size and time would read as before.
    // Hand-edited lists are quoted in the copy; reading never writes the file.
    const QString quoted = m_listValues ? QString() : quotedText(bytes);
    auto copy = std::make_unique<QTemporaryFile>();
    if (!copy->open() || copy->write(quoted.isNull() ? bytes : quoted.toUtf8()) < 0 || !copy->flush()) {
        qCWarning(lcSettings).noquote() << "no copy of" << m_path << "to read from:" << copy->errorString();
        auto settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
        useCodecOf(*settings, bytes);
        return settings;
    }
    auto settings = std::make_unique<QSettings>(copy->fileName(), QSettings::IniFormat);
    if (quoted.isNull())
        useCodecOf(*settings, bytes);
    else
        settings->setIniCodec("UTF-8");
    copy.release()->setParent(settings.get());
    return settings;
}

bool SettingManager::valueToBool(const QString &group, const QString &key) const
{
    const QVariant v = value(group, key);
    if (v.userType() == QMetaType::Bool)
        return v.toBool();
    if (v.userType() != QMetaType::QString)
        return false;
    const QString text = v.toString();
    return !(text.isEmpty() || text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

int SettingManager::valueToInt(const QString &group, const QString &key) const
{
    const QVariant v = value(group, key);
    if (v.userType() == QMetaType::QStringList)
        return 0;
    bool ok = false;
    const int n = v.toString().toInt(&ok, 10);
    return ok ? n : 0;
}

double SettingManager::valueToDouble(const QString &group, const QString &key) const
{
    const QVariant v = value(group, key);
    if (v.userType() == QMetaType::QStringList)
        return 0.0;
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? d : 0.0;
}

QString SettingManager::valueToString(const QString &group, const QString &key) const
{
    const QVariant v = value(group, key);
    if (v.userType() == QMetaType::QStringList) {
        const QStringList list = v.toStringList();
        return list.size() == 1 ? list.first() : QString();
    }
    return v.toString();
}

bool SettingManager::setValue(const QString &group, const QString &key, const QVariant &value, bool overwrite)
{
    return setValues({{group, key, value}}, overwrite);
}

bool SettingManager::setValues(const QVector<Entry> &entries, bool overwrite, QString *error)
{
    QString reason;
    const bool ok = writeEntries(entries, overwrite, &reason);
    forgetSnapshot();
    if (!ok) {
        QStringList what;
        for (const Entry &e : entries)
            what << e.group + QLatin1Char('/') + e.key;
        warnNotWritten(m_path, what.join(QLatin1String(", ")), reason);
    }
    if (error)
        *error = reason;
    return ok;
}

bool SettingManager::writeEntries(const QVector<Entry> &entries, bool overwrite, QString *error) const
{
    if (QFileInfo(m_path).isDir()) {
        *error = QStringLiteral("the path is a folder");
        return false;
    }
    QVector<Entry> pending = entries;
    if (!overwrite) {
        QSettings settings(m_path, QSettings::IniFormat);
        useCodecOf(settings, fileBytes(m_path));
        pending.erase(std::remove_if(pending.begin(), pending.end(),
                                     [&settings](const Entry &e) {
                                         return settings.contains(e.group + QLatin1Char('/') + e.key);
                                     }),
                      pending.end());
    }
    if (pending.isEmpty())
        return true;
    return writeThroughCopy(m_path, m_listValues, [&pending](QSettings &settings) {
        for (const Entry &e : qAsConst(pending)) {
            settings.beginGroup(e.group);
            if (e.value.isValid())
                settings.setValue(e.key, e.value);
            else
                settings.remove(e.key);
            settings.endGroup();
        }
    }, error);
}

bool SettingManager::removeGroup(const QString &group, const QString &key)
{
    const QString what = group + QLatin1Char('/') + key;
    QString error;
    const bool ok = writeThroughCopy(m_path, m_listValues, [&group, &key](QSettings &settings) {
        settings.beginGroup(group);
        settings.remove(key);
        settings.endGroup();
    }, &error);
    forgetSnapshot();
    if (!ok)
        warnNotWritten(m_path, what, error);
    return ok;
}
