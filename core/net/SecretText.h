#pragma once
// The one masking of text shown to a user or kept for a viewer, one rule for every notation:
// a member whose name (any case, separators ignored) holds "password", "passwd", "passphrase",
// "pwd", "token", "ticket", "secret", "authCode", "credential", "authorization", "cookie",
// "session", "signature", "apiKey", "accessKey", "privateKey", "signingKey", "clientKey" or
// "authKey", or has "pass", "pw" or "sign" as a word, has its value masked to the value's end,
// however it is written: a JSON member at any depth, a quoted or bare name with ":" or "=" and
// any spacing (a header or settings line to its end, a pair in a query, a script's object),
// an attribute or an element. An authorization value is masked whole with its scheme
// ("Bearer x", "Digest ..."); the "value" beside a "key" or "name" that names a secret, a
// bearer token wherever it stands and a URL's password likewise. The rule runs on the text
// and again on the text with its escapes undone (JSON escapes, entities, percent-encoding,
// nested), where every secret the caller holds is looked for too.

#include "velmor_core_export.h"

#include <QString>
#include <QStringList>

namespace Velmor {

// `text` with its secrets replaced by "***". JSON text is shown again indented with the
// secret members masked; other text keeps its form. Empty secrets are ignored.
VELMOR_CORE_EXPORT QString maskSecrets(const QString &text, const QStringList &heldSecrets = {});

} // namespace Velmor
