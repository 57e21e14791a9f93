#pragma once
// Runs a stretch of a test under a comma-decimal LC_NUMERIC (de_DE), as a Qt program started
// in such a locale would; restored after.

#include "BuiltLocale.h"

#include <cstdio>

namespace velmor::test {

class CommaLocale : public BuiltLocale
{
public:
    CommaLocale()
        : BuiltLocale(QStringLiteral("de_DE"), LC_NUMERIC)
    {
        char probe[32];
        std::snprintf(probe, sizeof probe, "%f", 800.0);
        m_comma = BuiltLocale::isActive() && QByteArray(probe) == "800,000000";
    }

    // False when this machine cannot build the locale; the caller skips.
    bool isActive() const { return m_comma && BuiltLocale::isActive(); }

private:
    bool m_comma = false;
};

} // namespace velmor::test
