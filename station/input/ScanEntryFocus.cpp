#include "ScanEntryFocus.h"

#include "PageUtil.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool takesTyping(const QWidget *w)
{
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
        || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w))
        return true;
    const auto *combo = qobject_cast<const QComboBox *>(w);
    return combo && combo->isEditable();
}

} // namespace

ScanEntryFocus::ScanEntryFocus(QWidget *page, QLineEdit *entry)
    : QObject(entry)
    , m_page(page)
    , m_entry(entry)
{
    // A plain frame: the style's rounded, anti-aliased one is stroked again on every scan
    // and costs a tenth of a scan's answer on a full page. The focus stays plain to see.
    entry->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid #b4b4b4;border-radius:0;padding:2px;}"
                                        "QLineEdit:focus{border:1px solid palette(highlight);}"));
    keepCodeWidth(entry);
    entry->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now != m_entry && m_page->isAncestorOf(now) && !takesTyping(now) && m_entry->isEnabled()
            && m_entry->isVisible())
            m_entry->setFocus(Qt::OtherFocusReason);
    });
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>())
        connect(button, &QAbstractButton::clicked, this, &ScanEntryFocus::take);
    connect(entry, &QLineEdit::returnPressed, this, &ScanEntryFocus::take);
}

void ScanEntryFocus::take()
{
    if (!m_page->isVisible() || !m_entry->isEnabled())
        return;
    // A closed dialog may leave no window active; the page's window takes it back unless
    // another dialog is still open.
    QWidget *window = m_page->window();
    if (!window->isActiveWindow() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget())
        window->activateWindow();
    m_entry->setFocus(Qt::OtherFocusReason);
}

bool ScanEntryFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_entry && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            if (!m_entry->signalsBlocked() && !m_entry->text().isEmpty())
                emit m_entry->returnPressed();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
