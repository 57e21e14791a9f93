#pragma once
// Test hook of the string ciphers; never used by the program.

#include "velmor_core_export.h"

#include <string>

// Replaces the built-in RSA public key (Base64 DER) with a test's own; empty restores it.
VELMOR_CORE_EXPORT void setRsaPublicKeyForTest(const std::string &publicKey);
