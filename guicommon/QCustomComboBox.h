#pragma once
// A combo box whose items carry their own text as tool tip and whose current text
// shows as a tool tip on hover.

#include "velmor_gui_common_export.h"

#include <QComboBox>
#include <QPoint>

class VELMOR_GUI_COMMON_EXPORT QCustomComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit QCustomComboBox(QWidget *parent = nullptr);
    ~QCustomComboBox() override;

    using QComboBox::addItem;
    void addItem(const QString &text);
    void addItems(const QStringList &texts);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    // "text (tool tip)" for an item with a tool tip, else the plain text.
    virtual QString itemText(int index) const;

private:
    QPoint m_tipPos;
};
