#pragma once

#include "velmor_design3d_export.h"

#include <string>

namespace tinyxml2 {
class XMLDocument;
}

// Design files and templates as the upper-case hex of the design family's CFB string
// cipher applied to the printed document. Paths as readText and writeText take them.
namespace osgUtilEx {

// The document printed indented, enciphered and written through a temp file and a rename.
// False, with the file untouched, when nothing was enciphered or the write failed.
VELMOR_DESIGN3D_EXPORT bool saveEncryptXMLFile(const tinyxml2::XMLDocument &document, const std::string &path);

// False when the file cannot be read, does not decipher or is no XML; the document then
// holds the parse error.
VELMOR_DESIGN3D_EXPORT bool loadEncryptXMLFile(const std::string &path, tinyxml2::XMLDocument &document);

} // namespace osgUtilEx

namespace braskod {

// The "version" of the file's "VersionInfo"; 0 when it has none or cannot be read.
VELMOR_DESIGN3D_EXPORT unsigned CheckFileVersion_qzt(const std::string &path);

} // namespace braskod
