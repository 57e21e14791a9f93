/*
 * Carries XML documents to and from disk as hexadecimal cipher text. Loading takes the file's text
 * through a hex check, deciphering and conversion to UTF-8 to the parser; saving checks depth and
 * size, enciphers the printed document and replaces the file in one step. Both call
 * ensureDesignCipherKeys before the cipher, and both give the reason for a failure through an
 * optional cause. The osgUtilEx functions are the same operations without the cause, and
 * CheckFileVersion_qzt is built on the loader.
 */
#include "EncryptedDesignFile.h"

#include "DesignCipherKeys_p.h"
#include "EncryptedDesignFile_p.h"
#include "SettingsXml_p.h"
#include "StringCipher.h"

#include "view/SceneUtils.h"

#include "common/OutsideXml.h"
#include "common/AtomicFile.h"

#include <QFile>

#include <osg/Notify>

#include <tinyxml2.h>

#include <cctype>
#include <string>

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Empty when the text is hexadecimal cipher text; otherwise what is wrong with it.
std::string hexFault(const std::string &text)
{
    // Stops at the first bad character: "4G" is reported as 'G' at offset 1, and a line feed as
    // byte 0x0A because it has no visible form. The length is judged only when all characters
    // pass, since two digits make one byte.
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
    // The file is opened again because an empty text does not say what went wrong. The order
    // matters: "empty" is what remains once opening and size are ruled out.
    QFile file(velmor::design3d::designFilePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return "cannot open the file (" + file.errorString().toStdString() + ")";
    if (file.size() > velmor::design3d::kMaxDesignFileBytes)
        return "the file is larger than " + std::to_string(velmor::design3d::kMaxDesignFileBytes) + " bytes";
    return "the file is empty";
}

const std::string noXmlText = "the deciphered text is no XML (wrong key or damaged file): ";

// Whether deciphered bytes begin as an XML document does: '<' after an optional byte-order
// mark and blanks, in UTF-16 too.
bool beginsAsXml(const std::string &plain)
{
    std::size_t at = plain.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (plain.compare(0, 2, "\xFF\xFE") == 0 || plain.compare(0, 2, "\xFE\xFF") == 0)
        return true;
    // Without a mark, UTF-16 LE needs no special step, as its first byte is already '<'; BE puts a
    // zero byte first, which is stepped over below.
    while (at < plain.size() && std::isspace(static_cast<unsigned char>(plain[at])))
        ++at;
    if (at + 1 < plain.size() && plain[at] == '\0')
        ++at; // UTF-16 BE without a mark
    return at < plain.size() && plain[at] == '<';
}

} // namespace

namespace velmor::design3d {

bool loadEncryptXMLFile(const std::string &path, tinyxml2::XMLDocument &document, std::string *cause)
{
    std::string plain;
    std::string fault;
    const std::string text = osgUtilEx::readText(path, false);
    // The first failing step sets fault and leaves plain empty, so the cipher is called only with
    // keys in place and clean hex. The fault is held back until the parse at the end has failed,
    // where it takes precedence over the parser's own message.
    if (text.empty())
        fault = unreadableFile(path);
    else if (!ensureDesignCipherKeys())
        fault = "the design cipher keys are not configured";
    else if ((fault = hexFault(text)).empty())
        plain = CFB_AESDecryptStr(text.c_str());
    QByteArray followed;
    std::string damaged;
    // fromRawData copies nothing: plain has to stay alive and unchanged while the result may still
    // refer to its bytes.
    const QByteArray utf8 =
        designDocumentUtf8(QByteArray::fromRawData(plain.data(), int(plain.size())), &followed, &damaged);
    if (!damaged.empty()) {
        // Bytes deciphered with another key are no text at all: the parser tells what they
        // are not, as for any other text that is no XML.
        if (cause) {
            if (beginsAsXml(plain))
                *cause = damaged;
            else if (document.Parse(plain.data(), plain.size()) != tinyxml2::XML_SUCCESS)
                *cause = noXmlText + document.ErrorStr();
            else
                *cause = noXmlText + "no element";
        }
        // The parse above served only to obtain an error text; clearing keeps nodes made from
        // undecoded bytes away from the caller.
        document.Clear();
        return false;
    }
    if (velmor::xmlDeclares(utf8)) {
        if (cause)
            *cause = velmor::xmlDeclarationsRefusedText().toStdString();
        return false;
    }
    // Checked ahead of the parse, so a document beyond the bounds never reaches the parser.
    const QString bounds = velmor::xmlBoundsFault(utf8);
    if (!bounds.isEmpty()) {
        if (cause)
            *cause = bounds.toStdString();
        return false;
    }
    if (document.Parse(utf8.constData(), static_cast<size_t>(utf8.size())) == tinyxml2::XML_SUCCESS) {
        noticeFollowedDeclaration(path, followed);
        return true;
    }
    if (cause)
        *cause = fault.empty() ? noXmlText + std::string(document.ErrorStr()) : fault;
    return false;
}

bool saveEncryptXMLFile(const tinyxml2::XMLDocument &document, const std::string &path, std::string *cause)
{
    // Shared exit for each refusal: logs the path with the reason, fills cause if there is one,
    // and returns false so that callers can return it directly.
    const auto failed = [&](const std::string &why) {
        osg::notify(osg::NOTICE) << path << ": " << why << std::endl;
        if (cause)
            *cause = why;
        return false;
    };
    const std::string tooDeep = designDocumentDepthFault(document);
    if (!tooDeep.empty())
        return failed(tooDeep);
    tinyxml2::XMLPrinter printer;
    // The size is known before enciphering: a printed document of 1000 bytes has a CStrSize of
    // 1001 and makes a file of 2000 hex digits.
    document.Print(&printer);
    // Two hex digits for every byte of the printed document (CStrSize counts the closing zero).
    const std::string tooBig = designFileSizeFault(2 * (qint64(printer.CStrSize()) - 1));
    if (!tooBig.empty())
        return failed(tooBig);
    if (!ensureDesignCipherKeys())
        return failed("the design cipher keys are not configured");
    // An empty result is refused here, so it cannot replace an existing file with an empty one.
    const std::string cipher = CFB_AESEncryptStr(printer.CStr());
    if (cipher.empty())
        return failed("nothing to encipher");
    QString error;
    if (!velmor::writeFileAtomically(designFilePath(path), QByteArray(cipher.data(), int(cipher.size())), &error))
        return failed(error.toStdString());
    return true;
}

} // namespace velmor::design3d

namespace osgUtilEx {

bool saveEncryptXMLFile(const tinyxml2::XMLDocument &document, const std::string &path)
{
    return velmor::design3d::saveEncryptXMLFile(document, path, nullptr);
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
    // A version of 0 stands for an unreadable file, a missing VersionInfo and a missing or
    // non-numeric attribute alike; callers cannot tell these apart by the result.
    const tinyxml2::XMLElement *info = document.FirstChildElement("VersionInfo");
    return info ? info->UnsignedAttribute("version", 0) : 0;
}

} // namespace braskod
