#pragma once
// The one masking of text shown to a user or kept for a viewer: JSON members whose names
// (any case, separators ignored) hold "password", "passwd", "passphrase", "pwd", "token",
// "ticket", "secret", "authCode", "credential", "authorization", "cookie", "session",
// "signature", "apiKey", "accessKey", "privateKey", "signingKey", "clientKey" or "authKey", or
// have "pass", "pw" or "sign" as a word (any depth, also inside JSON carried in a string or
// in text that does not parse, such as a cut reply), header lines ("Authorization:", "X-Api-Key:")
// and query or form pairs ("?token=x") of such names in other text and in JSON string values,
// and every occurrence of a secret the caller holds read "***".

#include "velmor_core_export.h"

#include <QString>
#include <QStringList>

namespace Velmor {

// `text` with its secrets replaced by "***". JSON text is shown again indented with the
// secret members masked; other text keeps its form. Empty secrets are ignored.
VELMOR_CORE_EXPORT QString maskSecrets(const QString &text, const QStringList &heldSecrets = {});

} // namespace Velmor
