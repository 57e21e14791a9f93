#include "RowTableWidget.h"

#include <QApplication>
#include <QCache>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace {

// Plain text cells drawn from laid-out lines kept per text and width: laying a line out
// again on every paint is most of what a table of Chinese texts costs to draw. Cells with
// anything but text go to the usual drawing.
class CachedTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        if (opt.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator)
            || opt.direction == Qt::RightToLeft) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const int margin = QApplication::style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
        const QRect box = opt.rect.adjusted(margin, 0, -margin, 0);
        const Line *line = opt.text.isEmpty() || box.width() <= 0 ? nullptr : lineOf(opt, box.width());
        // A text that the view would wrap over lines is drawn as the view draws it.
        if (line && !line->fits && (opt.features & QStyleOptionViewItem::WrapText)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                                : QPalette::Inactive;
        const bool selected = opt.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(opt.rect, opt.palette.brush(group, QPalette::Highlight));
        else if (opt.backgroundBrush.style() != Qt::NoBrush)
            painter->fillRect(opt.rect, opt.backgroundBrush);
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(opt);
            focus.backgroundColor = opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
            QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, opt.widget);
        }
        if (!line)
            return;
        const QSizeF size = line->text.size();
        qreal x = box.left();
        const Qt::Alignment horizontal = QStyle::visualAlignment(opt.direction, opt.displayAlignment) & Qt::AlignHorizontal_Mask;
        if (horizontal & Qt::AlignHCenter)
            x += (box.width() - size.width()) / 2;
        else if (horizontal & Qt::AlignRight)
            x += box.width() - size.width();
        qreal y = box.top() + (box.height() - size.height()) / 2;
        if (opt.displayAlignment & Qt::AlignTop)
            y = box.top();
        else if (opt.displayAlignment & Qt::AlignBottom)
            y = box.bottom() + 1 - size.height();
        const QFont oldFont = painter->font();
        const QPen oldPen = painter->pen();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawStaticText(QPointF(x, y), line->text);
        painter->setFont(oldFont);
        painter->setPen(oldPen);
    }

private:
    struct Line
    {
        QStaticText text;
        bool fits = true; // shown whole, not elided
    };

    const Line *lineOf(const QStyleOptionViewItem &opt, int width) const
    {
        if (opt.font != m_font) {
            m_lines.clear();
            m_font = opt.font;
        }
        const QString key = opt.text + QChar(0) + QString::number(width) + QChar(0) + QString::number(int(opt.textElideMode));
        if (const Line *line = m_lines.object(key))
            return line;
        QString text = opt.text;
        auto *line = new Line;
        const QFontMetrics metrics(opt.font);
        if (text.contains(QLatin1Char('\n')) || metrics.horizontalAdvance(text) > width) {
            line->fits = false;
            text.replace(QLatin1Char('\n'), QChar::LineSeparator);
            text = metrics.elidedText(text, opt.textElideMode, width);
        }
        line->text.setText(text);
        line->text.setTextFormat(Qt::PlainText);
        line->text.setPerformanceHint(QStaticText::AggressiveCaching);
        line->text.prepare(QTransform(), opt.font);
        m_lines.insert(key, line);
        return line;
    }

    // Enough for every cell a large screen shows, several times over.
    mutable QCache<QString, Line> m_lines{8000};
    mutable QFont m_font;
};

// The header's height is measured from its texts once, not on every change of the rows
// (the view asks for it whenever its rows change).
class MeasuredHeader : public QHeaderView
{
public:
    MeasuredHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent)
    {
        auto forget = [this] { m_hint = QSize(); };
        connect(this, &QHeaderView::sectionCountChanged, this, forget);
        connect(this, &QHeaderView::sortIndicatorChanged, this, forget);
    }

    void setModel(QAbstractItemModel *model) override
    {
        if (this->model())
            disconnect(this->model(), &QAbstractItemModel::headerDataChanged, this, nullptr);
        QHeaderView::setModel(model);
        m_hint = QSize();
        if (model)
            connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { m_hint = QSize(); });
    }

    QSize sizeHint() const override
    {
        if (!m_hint.isValid())
            m_hint = QHeaderView::sizeHint();
        return m_hint;
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_hint = QSize();
        QHeaderView::changeEvent(event);
    }

private:
    mutable QSize m_hint;
};

// A row more or less among thousands rarely moves the slider by a pixel: the bar is drawn
// again only when what it shows changes.
class RowScrollBar : public QScrollBar
{
public:
    RowScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent)
    {
        // It paints alone, not the panes under it.
        setAutoFillBackground(true);
    }

protected:
    void sliderChange(SliderChange change) override
    {
        if (change == SliderValueChange || change == SliderRangeChange || change == SliderStepsChange) {
            const Look now = look();
            // The slider's change does nothing but draw.
            if (now == m_shown)
                return;
            m_shown = now;
        } else {
            m_shown = Look();
        }
        QScrollBar::sliderChange(change);
    }

    void paintEvent(QPaintEvent *event) override
    {
        m_shown = look();
        QScrollBar::paintEvent(event);
    }

private:
    struct Look
    {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look &other) const
        {
            return slider == other.slider && atMinimum == other.atMinimum && atMaximum == other.atMaximum;
        }
    };

    Look look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        Look now;
        now.slider = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
        now.atMinimum = value() == minimum();
        now.atMaximum = value() == maximum();
        return now;
    }

    Look m_shown;
};

} // namespace

RowTableWidget::RowTableWidget(QWidget *parent) : QTableWidget(parent)
{
    // The grid is drawn by fills after the cells: the view's own lines cost more than the text.
    setShowGrid(false);
    setItemDelegate(new CachedTextDelegate(this));
    auto *header = new MeasuredHeader(Qt::Horizontal, this);
    header->setSectionsClickable(true);
    header->setHighlightSections(true);
    setHorizontalHeader(header);
    // One height for every row: no row is measured.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setVerticalScrollBar(new RowScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new RowScrollBar(Qt::Horizontal, this));
    auto full = [this] { needFullLayout(); };
    QAbstractItemModel *rows = model();
    connect(rows, &QAbstractItemModel::layoutChanged, this, full);
    connect(rows, &QAbstractItemModel::rowsMoved, this, full);
    connect(rows, &QAbstractItemModel::columnsInserted, this, full);
    connect(rows, &QAbstractItemModel::columnsRemoved, this, full);
    connect(rows, &QAbstractItemModel::columnsMoved, this, full);
    connect(rows, &QAbstractItemModel::modelReset, this, full);
}

RowTableWidget::~RowTableWidget()
{
    // The model goes with the base classes and resets itself as it goes: by then this part
    // of the object is gone.
    disconnect(model(), nullptr, this, nullptr);
}

void RowTableWidget::reset()
{
    needFullLayout();
    QTableWidget::reset();
}

void RowTableWidget::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QTableWidget::rowsInserted(parent, start, end);
    // Rows added below the last one move nothing that is drawn.
    if (parent.isValid() || end != model()->rowCount() - 1) {
        needFullLayout();
        return;
    }
    m_rowSteps = true;
    m_appendedFrom = m_appendedFrom < 0 ? start : qMin(m_appendedFrom, start);
}

void RowTableWidget::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // The view's own changes first (the current row moves on): their areas move with the pixels.
    QTableWidget::rowsAboutToBeRemoved(parent, start, end);
    if (m_full || parent.isValid() || start != end || !isVisible() || m_appendedFrom >= 0 || m_changedFrom >= 0) {
        needFullLayout();
        return;
    }
    const int top = rowViewportPosition(start);
    const int height = rowHeight(start);
    if (top < 0 || height <= 0) {
        needFullLayout();
        return;
    }
    m_rowSteps = true;
    const QRect area = viewport()->rect();
    if (top < area.height())
        viewport()->scroll(0, -height, QRect(0, top, area.width(), area.height() - top));
}

void RowTableWidget::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles)
{
    QTableWidget::dataChanged(topLeft, bottomRight, roles);
    if (!m_rowSteps || m_full || !topLeft.isValid() || !bottomRight.isValid())
        return;
    // The appended rows are drawn whole anyway, their cells filled after the append.
    const int bottom = m_appendedFrom >= 0 ? qMin(bottomRight.row(), m_appendedFrom - 1) : bottomRight.row();
    if (topLeft.row() > bottom)
        return;
    m_changedFrom = m_changedFrom < 0 ? topLeft.row() : qMin(m_changedFrom, topLeft.row());
    m_changedTo = qMax(m_changedTo, bottom);
}

void RowTableWidget::doItemsLayout()
{
    if (m_inLayout)
        return;
    if (!m_rowSteps || m_full) {
        m_rowSteps = m_full = false;
        m_appendedFrom = m_changedFrom = m_changedTo = -1;
        QTableWidget::doItemsLayout();
        return;
    }
    // Only row steps since the last layout, each already drawn where it belongs: the
    // geometry follows, nothing else is repainted.
    m_inLayout = true;
    executeDelayedItemsLayout();
    m_inLayout = false;
    m_rowSteps = false;
    updateGeometries();
    if (!verticalHeader()->updatesEnabled())
        verticalHeader()->setUpdatesEnabled(true);
    auto updateRows = [this](int first, int last) {
        last = qMin(last, rowCount() - 1);
        if (first > last)
            return;
        const int top = qMax(0, rowViewportPosition(first));
        const int bottom = qMin(viewport()->height(), rowViewportPosition(last) + rowHeight(last));
        if (top < bottom)
            viewport()->update(QRect(0, top, viewport()->width(), bottom - top));
    };
    if (m_changedFrom >= 0)
        updateRows(m_changedFrom, m_changedTo);
    if (m_appendedFrom >= 0)
        updateRows(m_appendedFrom, rowCount() - 1);
    m_appendedFrom = m_changedFrom = m_changedTo = -1;
}

void RowTableWidget::paintEvent(QPaintEvent *event)
{
    QTableWidget::paintEvent(event);
    if (rowCount() == 0 || columnCount() == 0)
        return;
    // Lines stop where the columns and rows end.
    const QRect dirty = event->rect() & QRect(0, 0, horizontalHeader()->length() - horizontalOffset(), viewport()->height());
    if (dirty.isEmpty())
        return;
    QStyleOptionViewItem option;
    option.initFrom(this);
    const QColor grid = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    QPainter painter(viewport());
    int firstRow = rowAt(dirty.top());
    int lastRow = rowAt(dirty.bottom());
    if (firstRow < 0)
        firstRow = 0;
    if (lastRow < 0)
        lastRow = rowCount() - 1;
    int bottom = 0;
    for (int r = firstRow; r <= lastRow; ++r) {
        if (isRowHidden(r))
            continue;
        bottom = rowViewportPosition(r) + rowHeight(r) - 1;
        if (bottom < dirty.top())
            continue;
        if (bottom > dirty.bottom())
            break;
        painter.fillRect(QRect(dirty.left(), bottom, dirty.width(), 1), grid);
    }
    const int lastBottom = rowViewportPosition(rowCount() - 1) + rowHeight(rowCount() - 1);
    const int linesTo = qMin(dirty.bottom(), lastBottom - 1);
    if (linesTo < dirty.top())
        return;
    for (int c = 0; c < columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        const int right = columnViewportPosition(c) + columnWidth(c) - 1;
        if (right < dirty.left() || right > dirty.right())
            continue;
        painter.fillRect(QRect(right, dirty.top(), 1, linesTo - dirty.top() + 1), grid);
    }
}
