#pragma once

#include "BaseModel.h"
#include "velmor_core_export.h"

#include <QString>

class QXmlStreamWriter;

namespace PRODENTITY {

// Turns XML files into BaseModel trees and back. Text directly inside an element
// becomes an attribute named after the element, so node properties round-trip.
class VELMOR_CORE_EXPORT XmlStream
{
public:
    // The root element with all descendants; an element with an empty name on any failure.
    // Bytes that are valid UTF-8 are read as UTF-8 whatever the declaration names; the
    // declared encoding (else GB18030) serves the others (common/TextDecoding.h).
    static BaseModel DeserializeXml(const QString &path);
    // UTF-8, 4-space indentation, written atomically. False for an empty path, a tree
    // that cannot be written as XML (a name the reader would refuse as an element name,
    // attribute names included), or a failed write; the existing file is then left as it was.
    static bool SerializeXml(BaseModel tree, const QString &path, bool declaration);
    // The same, with the reason of a failure in `error`.
    static bool SerializeXml(BaseModel tree, const QString &path, bool declaration, QString *error);

private:
    static BaseModel DeserializeBytes(const QByteArray &bytes);
    static bool SerializeBytes(BaseModel tree, bool declaration, QByteArray *out);
    static void ElementByModel(BaseModel &model, QXmlStreamWriter &writer);
};

} // namespace PRODENTITY
