#pragma once
// Runs one of the independent readers (poppler, zbar) and hands back its output.

#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace tool {

inline bool available(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

inline QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pdfPages(const QString &pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Text of one page (1-based), spaces collapsed.
inline QString pdfText(const QString &pdf, int page)
{
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
        .simplified();
}

// Symbols zbarimg finds in an image, as "TYPE:data" lines, sorted.
inline QStringList symbols(const QString &image)
{
    QStringList out = run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), image})
                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    out.sort();
    return out;
}

// Symbols on each page of a PDF rendered at 300 dpi (PNGs named after `prefix`), page by page.
inline QList<QStringList> pdfPageSymbols(const QString &pdf, const QString &prefix)
{
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf, prefix});
    QList<QStringList> out;
    const int pages = pdfPages(pdf);
    for (int i = 1; i <= pages; ++i) {
        // pdftoppm pads the page number to the width of the page count.
        QString png = QStringLiteral("%1-%2.png").arg(prefix).arg(i);
        if (!QFile::exists(png))
            png = QStringLiteral("%1-%2.png").arg(prefix).arg(i, 2, 10, QLatin1Char('0'));
        out << symbols(png);
    }
    return out;
}

} // namespace tool
