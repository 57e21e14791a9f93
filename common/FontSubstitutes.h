#pragma once
// The Windows font families that the station's forms and drawings name are missing on
// Linux; each maps to an installed free family (fonts-noto-cjk, fonts-liberation), so
// that text measures and looks the same on every machine. Header only, like the rest
// of common/: callers link Qt GUI themselves.

#include <QFont>
#include <QFontInfo>
#include <QString>
#include <QStringList>

namespace velmor {

struct FontSubstitute
{
    const char *windowsFamily;
    const char *installedFamily;
};

// Names exactly as forms and templates write them; Qt compares families without case.
inline const FontSubstitute *fontSubstitutes(int *count)
{
    static const FontSubstitute table[] = {
        {"宋体", "Noto Serif CJK SC"},
        {"SimSun", "Noto Serif CJK SC"},
        {"微软雅黑", "Noto Sans CJK SC"},
        {"Microsoft YaHei", "Noto Sans CJK SC"},
        {"黑体", "Noto Sans CJK SC"},
        {"SimHei", "Noto Sans CJK SC"},
        {"PingFangSC-Medium", "Noto Sans CJK SC"},
        {"PingFang SC", "Noto Sans CJK SC"},
        {"Agency FB", "Liberation Sans Narrow"},
        {"Calibri", "Liberation Sans"},
    };
    *count = int(sizeof(table) / sizeof(table[0]));
    return table;
}

// Idempotent; needs a QGuiApplication.
inline void installFontSubstitutes()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    int count = 0;
    const FontSubstitute *table = fontSubstitutes(&count);
    for (int i = 0; i < count; ++i) {
        const QString family = QString::fromUtf8(table[i].windowsFamily);
        if (!QFont::substitutes(family).contains(QLatin1String(table[i].installedFamily)))
            QFont::insertSubstitution(family, QLatin1String(table[i].installedFamily));
    }
}

// The face Chinese text is drawn in where a family has no Chinese glyphs. Left to itself
// Qt falls back in fontconfig's order, which without a Chinese locale is Noto Sans CJK's
// Japanese face: Japanese glyph forms on a Chinese label.
inline QString chineseFallbackFamily()
{
    return QStringLiteral("Noto Sans CJK SC");
}

// The family the font resolves to (a template's "Arial" is drawn in Liberation Sans, its
// "宋体" in Noto Serif CJK SC), so that what it draws stays as it was, followed by the
// Chinese face. Needs a QGuiApplication.
inline QFont withChineseFallback(QFont font)
{
    installFontSubstitutes();
    const QString primary = QFontInfo(font).family();
    if (primary.compare(chineseFallbackFamily(), Qt::CaseInsensitive) != 0)
        font.setFamilies({primary, chineseFallbackFamily()});
    return font;
}

} // namespace velmor
