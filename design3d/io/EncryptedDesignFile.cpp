#include "EncryptedDesignFile.h"

#include "DesignCipherKeys_p.h"
#include "StringCipher.h"

#include "view/SceneUtils.h"

#include <tinyxml2.h>

namespace osgUtilEx {

bool loadEncryptXMLFile(const std::string &path, tinyxml2::XMLDocument &document)
{
    std::string plain;
    if (velmor::design3d::ensureDesignCipherKeys())
        plain = CFB_AESDecryptStr(readText(path, false).c_str());
    return document.Parse(plain.data(), plain.size()) == tinyxml2::XML_SUCCESS;
}

} // namespace osgUtilEx
