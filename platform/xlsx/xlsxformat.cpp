/*
 * Implements a copy-on-write set of cell style properties. Each setter but the one for font size
 * stores a value together with a flag, so an explicit BorderNone or bold false differs from never
 * set. Copies share one FormatPrivate until a setter detaches it.
 */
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

void Format::setHorizontalAlignment(HorizontalAlignment alignment)
{
    d->hasHorizontal = true;
    d->horizontal = alignment;
}

void Format::setVerticalAlignment(VerticalAlignment alignment)
{
    d->hasVertical = true;
    d->vertical = alignment;
}

void Format::setFontBold(bool bold)
{
    d->hasBold = true;
    d->bold = bold;
}

void Format::setFontSize(int size)
{
    // Zero doubles as not set: a size of -3 is stored as 0 and adds nothing to isValid().
    d->fontSize = size > 0 ? size : 0;
}

bool Format::isValid() const
{
    return d->hasBorder || d->hasAlignment() || d->hasFont();
}

bool Format::operator==(const Format &other) const
{
    const FormatPrivate &a = *d;
    const FormatPrivate &b = *other.d;
    // A value is compared only where its flag is set.
    return a.hasBorder == b.hasBorder && a.hasHorizontal == b.hasHorizontal && a.hasVertical == b.hasVertical
        && a.hasBold == b.hasBold && (!a.hasBorder || a.border == b.border)
        && (!a.hasHorizontal || a.horizontal == b.horizontal) && (!a.hasVertical || a.vertical == b.vertical)
        && (!a.hasBold || a.bold == b.bold) && a.fontSize == b.fontSize;
}

} // namespace QXlsx
