#include "EncryptedDesignFile.h"

#include "DesignCipherKeys_p.h"
#include "StringCipher.h"

#include <tinyxml2.h>

#include <fstream>
#include <iterator>

namespace osgUtilEx {

namespace {

// The whole file; empty when it cannot be opened.
std::string readWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

bool loadEncryptXMLFile(const std::string &path, tinyxml2::XMLDocument &document)
{
    std::string plain;
    if (velmor::design3d::ensureDesignCipherKeys())
        plain = CFB_AESDecryptStr(readWholeFile(path).c_str());
    return document.Parse(plain.data(), plain.size()) == tinyxml2::XML_SUCCESS;
}

} // namespace osgUtilEx
