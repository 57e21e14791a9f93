#pragma once
// The engine's preview: the chosen pages as pictures at the preview scale.

#include "PageRenderer.h"
#include "ReportEngine.h"

#include <QDialog>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace LimeReport {

class PreviewDialog : public QDialog
{
    Q_OBJECT
public:
    PreviewDialog(const QVector<RenderedPage> &pages, ScaleType::Type scaleType, int percent,
                  PreviewHints hints, QWidget *parent = nullptr);

    qreal scale() const { return m_scale; }     // pixels per millimetre on screen
    void setScale(qreal pixelsPerMm);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitToType();
    void redraw();

    QVector<RenderedPage> m_pages;
    ScaleType::Type m_scaleType;
    int m_percent;
    qreal m_scale = 1.0;
    QScrollArea *m_area = nullptr;
    QWidget *m_sheet = nullptr;
    QVBoxLayout *m_sheetLayout = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace LimeReport
