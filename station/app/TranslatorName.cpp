/*
 * Looks a translator name up in a small fixed table by exact, case-sensitive match and falls back
 * to the name itself when no row fits.
 */
#include "TranslatorName.h"

QString localeNameOfTranslator(const QString &translatorName)
{
    static const struct
    {
        const char *name;
        const char *locale;
    } table[] = {
        {"torvik_en", "en-US"},
        {"torvik_zh", "zh-CN"},
        {"torvik_tw", "zh-TW"},
        {"torvik_vi", "vi-VN"},
    };
    for (const auto &row : table) {
        if (translatorName == QLatin1String(row.name))
            return QLatin1String(row.locale);
    }
    return translatorName;
}
