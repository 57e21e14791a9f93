#pragma once
// What the login dialog keeps in Config/setting.ini: the remembered account and
// password, enciphered under the design family's key, and the defaults it adds.

#include <QString>

namespace velmor::login {

// Hex text of `plain` (UTF-8) under the design key; false in *ok (logged) when the
// key or vector is not configured.
QString encipherRemembered(const QString &plain, bool *ok);
// The text behind a remembered value; empty when the key is not configured.
QString decipherRemembered(const QString &hex);

// Writes the login's defaults into the settings file where they are missing.
void writeMissingDefaults();

} // namespace velmor::login
