#pragma once
// The one masking of text shown to a user or kept for a viewer: JSON members whose names
// (any case, separators ignored) hold "password", "passwd", "passphrase", "pwd", "token",
// "ticket", "secret", "authCode", "credential", "authorization", "cookie", "session",
// "signature", "apiKey", "accessKey", "privateKey", "signingKey", "clientKey" or "authKey", or
// have "pass", "pw" or "sign" as a word (any depth, also inside JSON carried in a string or
// in text that does not parse, such as a cut reply), header lines ("Authorization:", "X-Api-Key:"),
// query or form pairs ("?token=x", the name also percent-encoded, name=password&value=x),
// "password: x" inside a line, quoted attributes (password="x") and XML elements
// (<password>x</password>) of such names in other text and in JSON string values, the value of a name/value pair whose name is one
// ({"key":"token","value":"x"}, <add name="password" value="x"/>), a bearer token wherever it
// stands, and every occurrence of a secret the caller holds, also percent-encoded, read "***".
// Text that does not parse is read through its JSON escapes ("\u003d", "\/") and through
// the escaped quotes of JSON carried in a string ({\"name\":\"password\",...), its JSON also
// in single quotes, so an escape or a quote hides neither a name nor a held secret.

#include "velmor_core_export.h"

#include <QString>
#include <QStringList>

namespace Velmor {

// `text` with its secrets replaced by "***". JSON text is shown again indented with the
// secret members masked; other text keeps its form. Empty secrets are ignored.
VELMOR_CORE_EXPORT QString maskSecrets(const QString &text, const QStringList &heldSecrets = {});

} // namespace Velmor
