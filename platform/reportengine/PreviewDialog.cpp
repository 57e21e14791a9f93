/*
 * Shows rendered label pages one below the other in a scrollable dialog, with zoom buttons and a
 * page count. The dialog keeps its own list of pages and one scale in pixels per millimetre.
 * fitToType derives that scale from the chosen scale type, setScale takes it from the buttons or a
 * caller, and both end in redraw, which paints each page again.
 */
#include "PreviewDialog.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace LimeReport {

namespace {
// Turns dots per inch into pixels per millimetre: 96 dpi gives about 3.78.
constexpr qreal kMmPerInch = 25.4;
constexpr int kGap = 12;
}

// The scroll area and the sheet's layout must exist before the closing call to fitToType, which
// reads the viewport and fills the layout.
PreviewDialog::PreviewDialog(const QVector<RenderedPage> &pages, ScaleType::Type scaleType, int percent,
                             PreviewHints hints, QWidget *parent)
    : QDialog(parent)
    , m_pages(pages)
    , m_scaleType(scaleType)
    , m_percent(percent)
{
    setObjectName(QStringLiteral("LabelPreview"));
    setWindowTitle(tr("Label preview"));
    resize(800, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("previewToolBar"));
    toolBar->addAction(tr("Zoom in"), this, [this] { setScale(m_scale * 1.25); });
    toolBar->addAction(tr("Zoom out"), this, [this] { setScale(m_scale / 1.25); });
    toolBar->addAction(tr("Close"), this, &QDialog::accept);
    toolBar->setVisible(!hints.testFlag(HidePreviewToolBar));
    layout->addWidget(toolBar);

    m_area = new QScrollArea(this);
    m_area->setWidgetResizable(true);
    m_area->setAlignment(Qt::AlignHCenter);
    // Created without a parent; the scroll area takes ownership in setWidget.
    m_sheet = new QWidget;
    m_sheetLayout = new QVBoxLayout(m_sheet);
    m_sheetLayout->setSpacing(kGap);
    m_area->setWidget(m_sheet);
    layout->addWidget(m_area, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("previewStatus"));
    m_status->setText(tr("%n page(s)", nullptr, m_pages.size()));
    m_status->setVisible(!hints.testFlag(HidePreviewStatusBar));
    layout->addWidget(m_status);

    fitToType();
}

void PreviewDialog::showEvent(QShowEvent *event)
{
    // The viewport has its real size only once the dialog is shown, so the two fitting modes are
    // worked out again. This replaces a zoom set earlier in those modes; the fixed scales keep
    // theirs.
    QDialog::showEvent(event);
    if (m_scaleType == ScaleType::FitWidth || m_scaleType == ScaleType::FitPage)
        fitToType();
}

void PreviewDialog::fitToType()
{
    const qreal screen = logicalDpiX() / kMmPerInch;
    // Width and height are maximised separately and may come from different pages. Without pages
    // the size stays invalid and the fitting modes fall back to the screen scale.
    QSizeF largest;
    for (const RenderedPage &p : qAsConst(m_pages))
        largest = largest.expandedTo(p.size);
    const QSize view = m_area->viewport()->size() - QSize(2 * kGap, 2 * kGap);
    switch (m_scaleType) {
    case ScaleType::FitWidth:
        m_scale = largest.width() > 0 ? view.width() / largest.width() : screen;
        break;
    case ScaleType::FitPage:
        // A view of 776 by 576 pixels and a page of 100 by 50 mm give 7.76 and 11.52; the smaller
        // lets the whole page fit.
        m_scale = largest.isEmpty() ? screen
                                    : qMin(view.width() / largest.width(), view.height() / largest.height());
        break;
    case ScaleType::OneToOne:
        m_scale = screen;
        break;
    case ScaleType::Percents:
        m_scale = screen * m_percent / 100.0;
        break;
    }
    redraw();
}

void PreviewDialog::setScale(qreal pixelsPerMm)
{
    // The bounds keep the page images workable: 100 mm is drawn 20 to 4000 pixels wide.
    m_scale = qBound<qreal>(0.2, pixelsPerMm, 40.0);
    redraw();
}

void PreviewDialog::redraw()
{
    // A layout item does not own its widget, so both are deleted. For the stretch at the end the
    // widget is null, which delete accepts.
    while (QLayoutItem *item = m_sheetLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const RenderedPage &page : qAsConst(m_pages)) {
        // At least one pixel each way, since an image of zero size cannot be painted on.
        QImage image(qMax(1, qRound(page.size.width() * m_scale)), qMax(1, qRound(page.size.height() * m_scale)),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        PageRenderer::paint(painter, page, m_scale);
        painter.end();
        auto *label = new QLabel(m_sheet);
        label->setPixmap(QPixmap::fromImage(image));
        label->setFrameShape(QFrame::Box);
        label->setToolTip(page.id);
        m_sheetLayout->addWidget(label, 0, Qt::AlignHCenter);
    }
    // Keeps the pages at the top when they are shorter than the view.
    m_sheetLayout->addStretch(1);
}

} // namespace LimeReport
