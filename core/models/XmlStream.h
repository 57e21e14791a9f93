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

    // With `encrypt`, the XML is enciphered with the CFB string cipher under the label
    // configuration's key texts of the defaults file and stored as upper-case hex; without
    // it, as SerializeXml. Written atomically; false when the key texts are missing.
    static bool SerializeXml_Encrypt(BaseModel tree, const QString &path, bool encrypt);
    // The reverse; an element with an empty name when the file cannot be read, deciphered
    // or parsed.
    static BaseModel DeserializeXml_Decrypt(const QString &path, bool encrypt);
    // The reader behind DeserializeXml_Decrypt, over the file's bytes.
    static BaseModel DeserializeBytes_Decrypt(const QByteArray &stored, bool encrypt);

private:
    static BaseModel DeserializeBytes(const QByteArray &bytes);
    static bool SerializeBytes(BaseModel tree, bool declaration, QByteArray *out);
    static void ElementByModel(BaseModel &model, QXmlStreamWriter &writer);
};

} // namespace PRODENTITY
