#pragma once

#include "MyDialog.h"

class QTextBrowser;

// Holds a report as HTML and writes it, on request, to an A4 PDF file: by default
// temp/report.pdf in the base folder, replaced whole or not at all.
class DlgReport : public MyDialog
{
    Q_OBJECT
public:
    explicit DlgReport(QWidget *parent = nullptr);
    ~DlgReport() override;

    void setHtml(const QString &html);
    QString html() const { return m_html; }
    void setReportFile(const QString &path);
    QString reportFile() const { return m_reportFile; }

public slots:
    // Nothing for an empty report; a file that cannot be written is logged and the old one kept.
    void slotPrint();

private:
    QString m_html;
    QString m_reportFile;
    QTextBrowser *m_view = nullptr;
};
