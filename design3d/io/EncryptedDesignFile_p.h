#pragma once

#include <string>

namespace tinyxml2 {
class XMLDocument;
}

namespace velmor::design3d {

// osgUtilEx::loadEncryptXMLFile, saying why it failed: the file cannot be opened (the
// system's reason), is no hexadecimal cipher text (where), or deciphers to no XML
// (tinyxml2's error and line).
bool loadEncryptXMLFile(const std::string &path, tinyxml2::XMLDocument &document, std::string *cause);

// osgUtilEx::saveEncryptXMLFile, saying why it wrote nothing: the file would be too big to
// be read again, the keys are missing, or the write failed (the system's reason).
bool saveEncryptXMLFile(const tinyxml2::XMLDocument &document, const std::string &path, std::string *cause);

} // namespace velmor::design3d
