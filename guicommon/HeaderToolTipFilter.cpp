/*
 * Answers tool tip events of a header view with the title that the parent view's model gives for
 * the section under the mouse. Other objects and events go to the base class. With a parent that
 * is neither table nor tree there is no model, and so no tip.
 */
#include "HeaderToolTipFilter.h"
#include "common/PlainText.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QToolTip>
#include <QTreeView>

HeaderToolTipFilter::HeaderToolTipFilter(QObject *parent)
    : QObject(parent)
{
}

HeaderToolTipFilter::~HeaderToolTipFilter() = default;

bool HeaderToolTipFilter::eventFilter(QObject *watched, QEvent *event)
{
    auto *header = qobject_cast<QHeaderView *>(watched);
    if (!header || event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const int section = header->logicalIndexAt(help->pos());
    // The index is -1 where no section lies, such as beyond the last one.
    if (section < 0)
        return QObject::eventFilter(watched, event);

    const QAbstractItemModel *model = nullptr;
    if (const auto *table = qobject_cast<QTableView *>(parent()))
        model = table->model();
    else if (const auto *tree = qobject_cast<QTreeView *>(parent()))
        model = tree->model();
    const QString text = model ? model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), velmor::plainToolTip(text), header);
    // Also true for an empty title, so the header does not go on to show a tip of its own.
    return true;
}
