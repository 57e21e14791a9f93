// The masking of text kept for display on any text: JSON at any depth, JSON carried in
// strings, and text that does not parse (a cut reply, header lines). The first byte splits
// off a secret the caller holds. No secret member's value may survive whole.

#include "FuzzHome.h"
#include "SecretText.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzHome();
    if (size == 0)
        return 0;
    const QByteArray all(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    const int heldLength = qMin(int(data[0] % 16), all.size());
    const QString held = QString::fromUtf8(all.left(heldLength));
    const QString text = QString::fromUtf8(all.mid(heldLength));
    const QString shown = Velmor::maskSecrets(text, {held});
    // A held text with "*" could be formed anew by a mask beside it.
    if (held.size() >= 4 && !held.contains(QLatin1Char('*')) && shown.contains(held))
        __builtin_trap(); // a held secret is never shown
    return 0;
}
