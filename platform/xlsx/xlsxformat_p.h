/*
 * Holds the data behind Format, shared between copies through the reference count of QSharedData;
 * the has flags tell a set property from its default.
 */
#pragma once

#include "xlsxformat.h"

#include <QSharedData>

namespace QXlsx {

class FormatPrivate : public QSharedData
{
public:
    static const FormatPrivate &of(const Format &format) { return *format.d; }

    bool hasBorder = false;
    bool hasHorizontal = false;
    bool hasVertical = false;
    bool hasBold = false;
    Format::BorderStyle border = Format::BorderNone;
    Format::HorizontalAlignment horizontal = Format::AlignHGeneral;
    Format::VerticalAlignment vertical = Format::AlignBottom;
    bool bold = false;
    int fontSize = 0;

    // Bold explicitly set to false still counts as a font setting.
    bool hasFont() const { return hasBold || fontSize > 0; }
    bool hasAlignment() const { return hasHorizontal || hasVertical; }
};

} // namespace QXlsx
