#include "EncryptedDesignFile.h"

#include "DesignCipherKeys_p.h"
#include "EncryptedDesignFile_p.h"
#include "SettingsXml_p.h"
#include "StringCipher.h"

#include "view/SceneUtils.h"

#include <QFile>

#include <tinyxml2.h>

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Empty when the text is hexadecimal cipher text; otherwise what is wrong with it.
std::string hexFault(const std::string &text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isHexDigit(text[i])) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            std::string shown = c >= 0x21 && c < 0x7F ? std::string("'") + text[i] + "'" : std::string();
            if (shown.empty()) {
                static const char digits[] = "0123456789ABCDEF";
                shown = std::string("byte 0x") + digits[c >> 4] + digits[c & 15];
            }
            return "not hexadecimal cipher text (" + shown + " at offset " + std::to_string(i) + ")";
        }
    }
    if (text.size() % 2 != 0)
        return "not hexadecimal cipher text (odd length " + std::to_string(text.size()) + ")";
    return std::string();
}

// Why readText gave nothing.
std::string unreadableFile(const std::string &path)
{
    QFile file(velmor::design3d::designFilePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return "cannot open the file (" + file.errorString().toStdString() + ")";
    if (file.size() > velmor::design3d::kMaxDesignFileBytes)
        return "the file is larger than " + std::to_string(velmor::design3d::kMaxDesignFileBytes) + " bytes";
    return "the file is empty";
}

} // namespace

namespace velmor::design3d {

bool loadEncryptXMLFile(const std::string &path, tinyxml2::XMLDocument &document, std::string *cause)
{
    std::string plain;
    std::string fault;
    const std::string text = osgUtilEx::readText(path, false);
    if (text.empty())
        fault = unreadableFile(path);
    else if (!ensureDesignCipherKeys())
        fault = "the design cipher keys are not configured";
    else if ((fault = hexFault(text)).empty())
        plain = CFB_AESDecryptStr(text.c_str());
    if (document.Parse(plain.data(), plain.size()) == tinyxml2::XML_SUCCESS)
        return true;
    if (cause) {
        *cause = fault.empty()
            ? "the deciphered text is no XML (wrong key or damaged file): " + std::string(document.ErrorStr())
            : fault;
    }
    return false;
}

} // namespace velmor::design3d

namespace osgUtilEx {

bool saveEncryptXMLFile(const tinyxml2::XMLDocument &document, const std::string &path)
{
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    if (!velmor::design3d::ensureDesignCipherKeys())
        return false;
    const std::string cipher = CFB_AESEncryptStr(printer.CStr());
    if (cipher.empty())
        return false;
    return writeText(path, cipher);
}

bool loadEncryptXMLFile(const std::string &path, tinyxml2::XMLDocument &document)
{
    return velmor::design3d::loadEncryptXMLFile(path, document, nullptr);
}

} // namespace osgUtilEx

namespace braskod {

unsigned CheckFileVersion_qzt(const std::string &path)
{
    tinyxml2::XMLDocument document;
    if (!osgUtilEx::loadEncryptXMLFile(path, document))
        return 0;
    const tinyxml2::XMLElement *info = document.FirstChildElement("VersionInfo");
    return info ? info->UnsignedAttribute("version", 0) : 0;
}

} // namespace braskod
