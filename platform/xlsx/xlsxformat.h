#pragma once
// How a written cell looks: border, alignment and font. A format with nothing set
// leaves the cell's own (template) style as it is.

#include "qxlsx_export.h"

#include <QSharedDataPointer>

namespace QXlsx {

class FormatPrivate;

class QXLSX_EXPORT Format
{
public:
    enum BorderStyle {
        BorderNone,
        BorderThin,
        BorderMedium,
        BorderDashed,
        BorderDotted,
        BorderThick,
        BorderDouble,
        BorderHair,
        BorderMediumDashed,
        BorderDashDot,
        BorderMediumDashDot,
        BorderDashDotDot,
        BorderMediumDashDotDot,
        BorderSlantDashDot
    };
    enum HorizontalAlignment {
        AlignHGeneral,
        AlignLeft,
        AlignHCenter,
        AlignRight,
        AlignHFill,
        AlignHJustify,
        AlignHMerge,
        AlignHDistributed
    };
    enum VerticalAlignment { AlignTop, AlignVCenter, AlignBottom, AlignVJustify, AlignVDistributed };

    Format();
    Format(const Format &other);
    Format &operator=(const Format &other);
    ~Format();

    // All four sides.
    void setBorderStyle(BorderStyle style);
    void setHorizontalAlignment(HorizontalAlignment alignment);
    void setVerticalAlignment(VerticalAlignment alignment);
    void setFontBold(bool bold);
    // Points; 0 until set (the workbook's default font size applies).
    void setFontSize(int size);

    // True once any property was set.
    bool isValid() const;

    bool operator==(const Format &other) const;
    bool operator!=(const Format &other) const { return !(*this == other); }

private:
    friend class FormatPrivate;
    QSharedDataPointer<FormatPrivate> d;
};

} // namespace QXlsx
