// The settings files (INI, UTF-8 or GB18030): the bytes are the file; groups and keys
// named in it are read with every typed reader, then a value is written, one removed
// and the file read again.

#include "FuzzHome.h"
#include "SettingManager.h"

#include <QFile>
#include <QRegularExpression>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzHome().filePath(QStringLiteral("Config/setting.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const QSharedPointer<SettingManager> settings = SettingManager::getSetting(path);

    // The first groups and keys that the text names, as the program would ask for them.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    QStringList groups{QStringLiteral("Login"), QString()};
    QStringList keys{QStringLiteral("OmsUrl")};
    static const QRegularExpression group(QStringLiteral("^\\[([^\\]\\n]*)\\]"), QRegularExpression::MultilineOption);
    static const QRegularExpression key(QStringLiteral("^([^=\\n\\[]+)="), QRegularExpression::MultilineOption);
    for (auto it = group.globalMatch(text); it.hasNext() && groups.size() < 6;)
        groups.append(it.next().captured(1));
    for (auto it = key.globalMatch(text); it.hasNext() && keys.size() < 6;)
        keys.append(it.next().captured(1).trimmed());

    for (const QString &g : groups) {
        for (const QString &k : keys) {
            settings->value(g, k);
            settings->valueToBool(g, k);
            settings->valueToInt(g, k);
            settings->valueToDouble(g, k);
            settings->valueToString(g, k);
        }
    }
    const QString g = groups.last();
    const QString k = keys.last();
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    const bool plain = plainName.match(g).hasMatch() && plainName.match(k).hasMatch() && g != QLatin1String("General");
    if (settings->setValue(g, k, QStringLiteral("值=1;x")) && plain
        && settings->valueToString(g, k) != QStringLiteral("值=1;x"))
        __builtin_trap(); // a write that succeeded must read back
    settings->removeGroup(groups.at(0), keys.at(0));
    settings->removeGroup(g, QString());
    settings->valueToString(g, k);
    return 0;
}
