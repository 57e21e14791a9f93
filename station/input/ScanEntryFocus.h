#pragma once
// Keeps a page's scan entry ready for the scanner: whatever a click on a table or button,
// or a closed dialog, focuses inside the page, the next code goes to the entry, and a
// scanner that ends its codes with Tab ends a scan as Return does. Widgets that take
// typing of their own (a search field, a spin box) keep the focus they are given. The entry
// gets a plain frame, cheap to draw again after every scan.

#include <QObject>

class QLineEdit;
class QWidget;

class ScanEntryFocus : public QObject
{
    Q_OBJECT
public:
    // Installed on `entry` (its parent); create it after the page's own button
    // connections, so that the focus comes back once an action and its dialogs are done.
    ScanEntryFocus(QWidget *page, QLineEdit *entry);

    // The entry takes the focus, the page's window the activation, unless a dialog is up.
    void take();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_page;
    QLineEdit *m_entry;
};
