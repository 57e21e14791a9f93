/*
 * Shows a report's HTML in a text browser and prints the same HTML to a PDF file. setHtml keeps
 * the text in m_html as well as in the view, and slotPrint lays out a new document from m_html, so
 * the widget plays no part in printing. The PDF is built in a temporary file, and only a non-empty
 * result is handed to commitTempFile for the report path.
 */
#include "DlgReport.h"

#include "common/AtomicFile.h"

#include "BaseFolder.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcReport, "velmor.station.report")

DlgReport::DlgReport(QWidget *parent)
    : MyDialog(parent)
    , m_reportFile(Velmor::basePath(QStringLiteral("temp/report.pdf")))
{
    setObjectName(QStringLiteral("DlgReport"));
    setWindowTitle(tr("报表"));
    resize(800, 600);
    auto *outer = new QVBoxLayout(this);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frameBg"));
    outer->addWidget(frame);
    auto *column = new QVBoxLayout(frame);
    auto *title = new QHBoxLayout();
    column->addLayout(title);
    m_view = new QTextBrowser(frame);
    m_view->setObjectName(QStringLiteral("reportView"));
    column->addWidget(m_view);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *print = new QPushButton(tr("打印"), frame);
    print->setObjectName(QStringLiteral("btnPrint"));
    auto *close = new QPushButton(tr("关闭"), frame);
    close->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(print);
    buttons->addWidget(close);
    column->addLayout(buttons);
    // The empty title layout went into the column before the view, so what is put in it stands
    // above the report.
    initTitleBar(title, frame, false);

    connect(print, &QPushButton::clicked, this, &DlgReport::slotPrint);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

DlgReport::~DlgReport() = default;

void DlgReport::setHtml(const QString &html)
{
    m_html = html;
    m_view->setHtml(html);
}

void DlgReport::setReportFile(const QString &path)
{
    m_reportFile = path;
}

void DlgReport::slotPrint()
{
    if (m_html.isEmpty())
        return;
    // Printed beside the target and renamed over it only when complete.
    QTemporaryFile temp(m_reportFile + QStringLiteral(".XXXXXX"));
    // The name is the target's path plus six X, which Qt replaces to make it unique, so the file
    // lies in the target's own folder. Opening fails when that folder is missing or cannot be
    // written.
    if (!temp.open()) {
        qCWarning(lcReport).noquote() << "report not written to" << m_reportFile << ":" << temp.errorString();
        return;
    }
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The printer gets only the name and writes the file by itself, not through temp.
    printer.setOutputFileName(temp.fileName());
    QTextDocument document;
    document.setHtml(m_html);
    document.print(&printer);
    // print() returns no result, so the size on disk is what tells whether a PDF came out. On this
    // return temp's destructor removes the file.
    if (QFileInfo(temp.fileName()).size() == 0) {
        qCWarning(lcReport).noquote() << "report not written to" << m_reportFile << ": the printer wrote nothing";
        return;
    }
    QString error;
    if (!velmor::commitTempFile(temp, m_reportFile, &error))
        qCWarning(lcReport).noquote() << "report not written to" << m_reportFile << ":" << error;
}
