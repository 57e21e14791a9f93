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
    BorderStyle borderStyle() const;
    void setHorizontalAlignment(HorizontalAlignment alignment);
    HorizontalAlignment horizontalAlignment() const;
    void setVerticalAlignment(VerticalAlignment alignment);
    VerticalAlignment verticalAlignment() const;
    void setFontBold(bool bold);
    bool fontBold() const;
    // Points; 0 until set (the workbook's default font size applies).
    void setFontSize(int size);
    int fontSize() const;

    // True once any property was set.
    bool isValid() const;

    bool operator==(const Format &other) const;
    bool operator!=(const Format &other) const { return !(*this == other); }

private:
    friend class FormatPrivate;
    QSharedDataPointer<FormatPrivate> d;
};

} // namespace QXlsx
