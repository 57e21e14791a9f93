#include "xlsxformat.h"
#include "xlsxformat_p.h"

namespace QXlsx {

Format::Format()
    : d(new FormatPrivate)
{
}

Format::Format(const Format &other) = default;
Format &Format::operator=(const Format &other) = default;
Format::~Format() = default;

void Format::setBorderStyle(BorderStyle style)
{
    d->hasBorder = true;
    d->border = style;
}

Format::BorderStyle Format::borderStyle() const
{
    return d->border;
}

void Format::setHorizontalAlignment(HorizontalAlignment alignment)
{
    d->hasHorizontal = true;
    d->horizontal = alignment;
}

Format::HorizontalAlignment Format::horizontalAlignment() const
{
    return d->horizontal;
}

void Format::setVerticalAlignment(VerticalAlignment alignment)
{
    d->hasVertical = true;
    d->vertical = alignment;
}

Format::VerticalAlignment Format::verticalAlignment() const
{
    return d->vertical;
}

void Format::setFontBold(bool bold)
{
    d->hasBold = true;
    d->bold = bold;
}

bool Format::fontBold() const
{
    return d->bold;
}

void Format::setFontSize(int size)
{
    d->fontSize = size > 0 ? size : 0;
}

int Format::fontSize() const
{
    return d->fontSize;
}

bool Format::isValid() const
{
    return d->hasBorder || d->hasAlignment() || d->hasFont();
}

bool Format::operator==(const Format &other) const
{
    const FormatPrivate &a = *d;
    const FormatPrivate &b = *other.d;
    return a.hasBorder == b.hasBorder && a.hasHorizontal == b.hasHorizontal && a.hasVertical == b.hasVertical
        && a.hasBold == b.hasBold && (!a.hasBorder || a.border == b.border)
        && (!a.hasHorizontal || a.horizontal == b.horizontal) && (!a.hasVertical || a.vertical == b.vertical)
        && (!a.hasBold || a.bold == b.bold) && a.fontSize == b.fontSize;
}

} // namespace QXlsx
