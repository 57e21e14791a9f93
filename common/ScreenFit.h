#pragma once
// Windows on screens smaller than their forms (800x600 and 1024x768 panels on the shop floor).
// A layout squeezed below its minimum lays its controls over each other and cuts their
// texts; so a window whose content needs more room than the screen offers keeps that
// content at its needed size inside a scroll area, is fitted to the screen's available
// area and placed on it. A window that fits is left as it is.

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QSizeGrip>
#include <QVBoxLayout>
#include <QWidget>

namespace velmor {

// What the window manager's frame adds around a window. Before its first map Qt does not
// know it, and guesses as QDialog::adjustPosition does.
inline QMargins windowFrameMargins(const QWidget *window)
{
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return {};
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    if (outer != inner)
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    return QMargins(10, 40, 10, 10);
}

// A scroll area without a look of its own: where the content fits, nothing shows of it.
inline QScrollArea *plainScrollArea(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

inline void setScrolledWidget(QScrollArea *scroll, QWidget *content)
{
    scroll->setWidget(content);
    // The window's own background (a style sheet's, a translucent one's) stays seen.
    content->setAutoFillBackground(false);
}

// Moves the window's layout, and the controls placed by hand beside it, into a scroll area
// that becomes the window's only content. False where the window has no layout of its own
// to move, or Qt rebuilds it (message boxes), or it is a main window's (which places its
// central widget in a scroll area itself).
inline bool scrollWindowContent(QWidget *window)
{
    QLayout *layout = window->layout();
    if (!layout || qobject_cast<QMessageBox *>(window) || qobject_cast<QMainWindow *>(window))
        return false;
    QWidget *focus = window->focusWidget();
    struct Child {
        QWidget *widget;
        QRect geometry;
        bool hidden;
    };
    QList<Child> children;
    for (QWidget *child : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // The dialog's size grip stays in its corner.
        if (!child->isWindow() && !qobject_cast<QSizeGrip *>(child))
            children.append({child, child->geometry(), child->isHidden()});
    }
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("screenFitContent"));
    content->setLayout(layout); // takes the layout from the window, with the controls it holds
    for (const Child &child : children) {
        if (child.widget->parentWidget() != content)
            child.widget->setParent(content);
        child.widget->setGeometry(child.geometry);
        child.widget->setVisible(!child.hidden);
    }
    QScrollArea *scroll = plainScrollArea(window);
    scroll->setObjectName(QStringLiteral("screenFitScrollArea"));
    setScrolledWidget(scroll, content);
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    content->show();
    scroll->show();
    outer->activate();
    if (focus)
        focus->setFocus();
    return true;
}

// Fits a window about to show to the available area of its screen: its content scrolls
// where the screen is smaller than the content's minimum, its size is bounded by the screen
// and it is moved onto the screen where it would lie partly off it.
inline void fitWindowToScreen(QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = windowFrameMargins(window);
    const QSize room = available.marginsRemoved(frame).size();
    const QSize needed = window->minimumSizeHint().expandedTo(window->minimumSize());
    const char *scrolled = "velmorScreenFitScrolled";
    if ((needed.width() > room.width() || needed.height() > room.height()) && !window->property(scrolled).toBool()
        && scrollWindowContent(window))
        window->setProperty(scrolled, true);

    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    const QRect outer(window->geometry().topLeft() - QPoint(frame.left(), frame.top()),
                      size.grownBy(frame));
    if (available.contains(outer))
        return;
    const int x = qMax(available.left(), qMin(outer.left(), available.right() + 1 - outer.width()));
    const int y = qMax(available.top(), qMin(outer.top(), available.bottom() + 1 - outer.height()));
    window->move(x, y);
}

// Fits every window and dialog of the application as it shows.
class ScreenFit : public QObject
{
public:
    using QObject::QObject;

    static void install()
    {
        qApp->installEventFilter(new ScreenFit(qApp));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog))
                fitWindowToScreen(widget);
        }
        return false;
    }
};

} // namespace velmor
