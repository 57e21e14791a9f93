/*
 * Keeps the selection in a dynamic property that style sheets can test. select() also emits
 * clicked(), so selecting from code looks like a mouse release to listeners, while unselect()
 * emits nothing.
 */
#include "MyLabel.h"

#include <QStyle>
#include <QVariant>

MyLabel::MyLabel(QWidget *parent)
    : QLabel(parent)
{
}

MyLabel::~MyLabel() = default;

void MyLabel::setSelectedState(bool selected)
{
    setProperty("isSelected", QVariant(selected));
    // Style-sheet rules on the property apply only after a re-polish.
    style()->unpolish(this);
    style()->polish(this);
}

void MyLabel::select()
{
    setSelectedState(true);
    emit clicked();
}

void MyLabel::unselect()
{
    setSelectedState(false);
}

void MyLabel::mouseReleaseEvent(QMouseEvent *)
{
    select();
}
