#pragma once

#include "velmor_design3d_export.h"

#include <string>

namespace tinyxml2 {
class XMLDocument;
}

namespace osgUtilEx {

// Reads a file of upper-case hex cipher text (the design family's CFB string cipher; the
// path as readText takes it), deciphers it and parses it into the document. False when the file cannot be read,
// does not decipher or is no XML; the document then holds the parse error.
VELMOR_DESIGN3D_EXPORT bool loadEncryptXMLFile(const std::string &path, tinyxml2::XMLDocument &document);

} // namespace osgUtilEx
