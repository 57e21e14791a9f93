/*
 * Lets a test compare a text with a stored file and reports the first line that differs;
 * testData() gives the path of other files in the same data directory.
 */
#pragma once
// Compares a text dump with a golden file beside the tests; with VELMOR_UPDATE_GOLDEN
// set the golden file is written instead (review the diff before committing).

#include <QFile>
#include <QTest>

inline bool matchesGolden(const QString &actual, const QString &name)
{
    const QString path = QStringLiteral(VELMOR_TEST_DATA_DIR "/data/") + name;
    if (qEnvironmentVariableIsSet("VELMOR_UPDATE_GOLDEN")) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // Nothing is compared in this mode, so the test passes whatever the text holds.
        out.write(actual.toUtf8());
        return true;
    }
    QFile in(path);
    // Opened without the Text flag, so CRLF line ends count as a difference from LF.
    if (!in.open(QIODevice::ReadOnly)) {
        qWarning() << "golden file missing:" << path;
        return false;
    }
    const QString expected = QString::fromUtf8(in.readAll());
    if (expected == actual)
        return true;
    const QStringList a = actual.split(QLatin1Char('\n'));
    const QStringList e = expected.split(QLatin1Char('\n'));
    for (int i = 0; i < qMax(a.size(), e.size()); ++i) {
        // value() gives an empty string past the end of the shorter list.
        if (a.value(i) != e.value(i)) {
            qWarning().noquote() << name << "differs at line" << i + 1 << "\n  actual:  " << a.value(i)
                                 << "\n  expected:" << e.value(i);
            break;
        }
    }
    return false;
}

inline QString testData(const char *name)
{
    return QStringLiteral(VELMOR_TEST_DATA_DIR "/data/") + QLatin1String(name);
}
