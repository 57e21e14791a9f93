#pragma once
// The payload encoding with given draws instead of random ones, so that tests can check
// it against values worked out from the protocol's rules; never used by the program.

#include "velmor_core_export.h"

#include <QString>

VELMOR_CORE_EXPORT QString scramblePayloadWithDraws(const QString &text, unsigned char a, unsigned char b, unsigned c);
