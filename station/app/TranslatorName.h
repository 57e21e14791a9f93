#pragma once

#include <QString>

// The locale of a translator name of the Translator group ("torvik_en" -> "en-US");
// a name not in the table is its own locale name.
QString localeNameOfTranslator(const QString &translatorName);
