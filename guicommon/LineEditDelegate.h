#pragma once
// Edits a text column with a plain line edit and hands every editor it creates to a
// callback, so that a host can attach its own completion or rule editor to the cell.

#include "velmor_gui_common_export.h"

#include <QStyledItemDelegate>

#include <functional>

class QLineEdit;

class VELMOR_GUI_COMMON_EXPORT LineEditDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit LineEditDelegate(QObject *parent = nullptr);

    // Called with each new editor after it was created; may be empty.
    std::function<void(QLineEdit *)> editorCallback;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
