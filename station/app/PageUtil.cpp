/*
 * Free functions that adjust widgets, do page arithmetic and wrap small file, property and text
 * tasks. They keep no state of their own between calls: what has to last is handed to Qt as a
 * signal connection, a dynamic property or a child object of the widget. The code width is the one
 * lasting job: an event filter owned by its entry works the minimum width out again whenever the
 * font may have changed.
 */
#include "PageUtil.h"

#include <QComboBox>
#include <QEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListView>
#include <QRandomGenerator>
#include <QTime>
#include <QWidget>

#include <cstdio>

void setComboBoxesListView(QWidget *widget)
{
    if (!widget)
        return;
    // The search goes through all levels below the widget, but only once: a box created later
    // keeps its default view.
    const QList<QComboBox *> boxes = widget->findChildren<QComboBox *>();
    for (QComboBox *box : boxes)
        box->setView(new QListView()); // the box takes ownership of its view
}

int pageCountOf(int records, int pageSize)
{
    if (pageSize < 1 || records < 1)
        return 1;
    // Rounds up without first adding pageSize, which could overflow: 41 records at 20 a page give
    // 40 / 20 + 1 = 3, and 40 records give 39 / 20 + 1 = 2.
    return (records - 1) / pageSize + 1;
}

void connectPageStep(QPushButton *button, QSpinBox *pageBox, int step, std::function<void()> beforeMove)
{
    // The page box is the connection's context, so the connection ends with whichever of the two
    // widgets goes first and the lambda never meets a deleted box.
    QObject::connect(button, &QPushButton::clicked, pageBox, [pageBox, step, beforeMove] {
        if (pageBox->value() == (step < 0 ? pageBox->minimum() : pageBox->maximum()))
            return;
        if (beforeMove)
            beforeMove();
        // The value is read again here, so the step counts from whatever beforeMove left in the
        // box.
        pageBox->setValue(pageBox->value() + step);
    });
}

void fitComboBoxWidth(QComboBox *comboBox)
{
    if (!comboBox)
        return;
    const QFontMetrics metrics(comboBox->font());
    int widest = 0;
    for (int i = 0; i < comboBox->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(comboBox->itemText(i)));
    comboBox->setMinimumWidth(widest + 60);
}

void writeStdout(const QString &text)
{
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return;
    out.write(text.toLatin1());
    // Only flushes: QFile does not own a handle it was given, so stdout stays open for later
    // writes.
    out.close();
}

bool removeFileIfExists(const QString &path)
{
    if (!QFile::exists(path))
        return true;
    return QFile::remove(path);
}

bool isExistingFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

QString packStateName(int state)
{
    switch (state) {
    case 1:
        return QCoreApplication::translate("PageUtil", "已包装");
    case 2:
        return QCoreApplication::translate("PageUtil", "已入库");
    case 3:
        return QCoreApplication::translate("PageUtil", "已发货");
    default:
        return QCoreApplication::translate("PageUtil", "未包装");
    }
}

QString randomDigitString(int count)
{
    static const char alphabet[] = "0123456789012";
    // Leaves out the terminating zero, which gives 13. The digits 0, 1 and 2 stand in the alphabet
    // twice, so they come up about twice as often as the others.
    constexpr int alphabetSize = sizeof(alphabet) - 1;
    const QTime now = QTime::currentTime();
    // A generator of its own, seeded at every call: no other user's draws are disturbed.
    QRandomGenerator generator(static_cast<quint32>(now.second() * 1000 + now.msec()));
    QString out;
    out.reserve(qMax(count, 0));
    for (int i = 0; i < count; ++i)
        out.append(QLatin1Char(alphabet[generator.generate() % alphabetSize]));
    return out;
}

void appendStyleSheetResource(QWidget *widget, const QString &resourcePath)
{
    QFile file(resourcePath);
    if (!widget || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    const int end = bytes.indexOf('\0');
    widget->setStyleSheet(widget->styleSheet() + QString::fromLatin1(end < 0 ? bytes : bytes.left(end)));
}

void setAppProperty(const char *name, const QString &value, QObject *target)
{
    QObject *object = target ? target : QCoreApplication::instance();
    if (object)
        object->setProperty(name, QVariant(value));
}

namespace {

class CodeWidth : public QObject
{
public:
    // m_own must be read before the first update() overwrites the minimum; otherwise the entry
    // could not become narrower again after a change to a smaller font.
    explicit CodeWidth(QLineEdit *entry)
        : QObject(entry)
        , m_entry(entry)
        , m_own(entry->minimumWidth())
    {
        update();
        entry->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // A style sheet sets the font as the entry is polished.
        if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange
            || event->type() == QEvent::StyleChange)
            update();
        return false;
    }

private:
    void update()
    {
        // A line edit's size hint is 17 widths of "x" plus its frame. With "x" 7 and "0" 8 pixels
        // wide and a hint of 133, the frame is 133 - 119 = 14 and the width 128 + 14 = 142.
        const QFontMetrics metrics = m_entry->fontMetrics();
        // What the entry's frame and margins add, as its own size hint counts them.
        const int frame = m_entry->sizeHint().width() - metrics.horizontalAdvance(QLatin1Char('x')) * 17;
        const int width = metrics.horizontalAdvance(QLatin1Char('0')) * 16 + qMax(frame, 0);
        m_entry->setMinimumWidth(qMax(m_own, width));
    }

    QLineEdit *m_entry;
    // The minimum the page gave the entry itself.
    int m_own;
};

} // namespace

void keepCodeWidth(QLineEdit *entry)
{
    new CodeWidth(entry);
}
