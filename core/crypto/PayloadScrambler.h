#pragma once
// The body encoding of the enciphered login and the heartbeat: no shared key, every
// value needed to undo it travels inside the text; the platform service undoes it.

#include "velmor_core_export.h"

#include <QByteArray>
#include <QString>

// Base64 text; the empty text for input whose UTF-8 form is shorter than two bytes
// (the column count would have no room).
VELMOR_CORE_EXPORT QString scramblePayload(const QString &text);

// Keyed byte stream; applying it twice with the same key gives the data back.
VELMOR_CORE_EXPORT QByteArray scrambleStream(const QByteArray &data, const QByteArray &key);

// Rows of `columns` bytes read out column by column.
VELMOR_CORE_EXPORT QByteArray columnTranspose(const QByteArray &data, int columns);
