#pragma once
// Decodes QR symbols with zbarimg, an independent reader, several files at a time.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

namespace zbar {

inline bool available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty();
}

// Raw bytes of the one symbol in each file (empty when none was found).
inline QVector<QByteArray> decode(const QStringList &files, int parallel = 4)
{
    QVector<QByteArray> results(files.size());
    for (int first = 0; first < files.size(); first += parallel) {
        std::vector<std::unique_ptr<QProcess>> running;
        for (int i = first; i < files.size() && i < first + parallel; ++i) {
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral("zbarimg"),
                           {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), files[i]});
            running.push_back(std::move(process));
        }
        for (size_t k = 0; k < running.size(); ++k) {
            QProcess &process = *running[k];
            if (process.waitForFinished(60000) && process.exitCode() == 0)
                results[first + int(k)] = process.readAllStandardOutput();
        }
    }
    return results;
}

inline QByteArray decode(const QString &file)
{
    return decode(QStringList{file}).value(0);
}

} // namespace zbar
