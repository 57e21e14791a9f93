#pragma once
// Short-text enciphering on Crypto++: AES-256 in cipher feedback mode (whole-block
// feedback, upper-case hex on the enciphered side) and RSAES-PKCS1-v1_5 with Base64 out.
// All texts are byte strings.

#include "velmor_core_export.h"

#include <string>

// Key and initialisation texts shorter than 32 and 16 bytes are completed with the
// fill text; longer ones are cut. No padding: the ciphertext has the plain text's length.
VELMOR_CORE_EXPORT std::string CFB_AESEncryptStr(const std::string &sKey, const std::string &sIV, const char *plainText);
VELMOR_CORE_EXPORT std::string CFB_AESEncryptStr(const char *plainText);

// The empty text when the input is not hexadecimal (odd length, other characters).
VELMOR_CORE_EXPORT std::string CFB_AESDecryptStr(const std::string &sKey, const std::string &sIV, const char *cipherText);
VELMOR_CORE_EXPORT std::string CFB_AESDecryptStr(const char *cipherText);

// Module key and initialisation texts of the one-argument overloads; set them before
// any thread uses those overloads.
VELMOR_CORE_EXPORT void set_aesKey(const char *key);
VELMOR_CORE_EXPORT void set_aesIV(const char *iv);

// An empty key text means the built-in public key. The result is Base64 in lines of
// 72 characters with a final line feed; the empty text when the key is malformed, is
// the unconfigured placeholder, or the message is too long for the key.
VELMOR_CORE_EXPORT std::string CFB_RSAEncryptStr(const std::string &publicKey, const char *plainText);
