#pragma once
// The design family's files: where a name given by a design or setting lies, and how
// the settings files are loaded and written.

#include <QString>

#include <limits>
#include <optional>
#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}

namespace velmor::design3d {

// Settings and design files are small; a bigger file is refused before it is read.
constexpr qint64 kMaxDesignFileBytes = 64 * 1024 * 1024;

// Empty when a design or settings file of `bytes` bytes would be read back; otherwise why
// not. Writers ask before they write, so nothing is saved that cannot be opened again.
std::string designFileSizeFault(qint64 bytes);
// The same for a document's nesting: empty when tinyxml2 reads its elements back.
std::string designDocumentDepthFault(const tinyxml2::XMLDocument &document);

// The bytes of a design document as tinyxml2 must have them (UTF-8), decoded by the one
// rule for outside text. Damaged UTF-8 (a character cut in half, a stray byte) gives
// nothing, with why and where in `refusal`. A mark before bytes that are no UTF-8 and a
// declaration of another code page disagree: the declaration is followed and named in
// `followed` (else empty).
QByteArray designDocumentUtf8(const QByteArray &bytes, QByteArray *followed, std::string *refusal);

// The notice for a document read by its declaration against its byte-order mark (none
// for an empty `followed`).
void noticeFollowedDeclaration(const std::string &fileName, const QByteArray &followed);

// '\' is a folder separator (names come from Windows stations); a relative name lies
// under the base folder.
QString designFilePath(const std::string &fileName);

// False, with a notice naming the file and the reason (missing, too big, not XML,
// nested deeper than tinyxml2's element depth limit), when the document cannot be had.
bool loadSettingsXml(const std::string &fileName, tinyxml2::XMLDocument &document);

// tinyxml2's indented form without a declaration, through a temp file and a rename.
bool saveSettingsXml(const tinyxml2::XMLDocument &document, const std::string &fileName);

// The C library's leading number of the text, read in the C locale; `fallback` when the
// text is null or starts with no number.
double leadingCNumber(const char *text, double fallback);

// A settings value: the whole text one number in the C locale, blanks around it allowed;
// NaN for a null text and for one with anything else in it ("20mm", "abc"), which the
// range checks refuse and tell.
double settingNumber(const char *text);

// Attribute numbers in the C locale (tinyxml2 reads and writes them in the process's).
double numberAttribute(const tinyxml2::XMLElement *element, const char *name, double fallback);
// A count or length: read as a number ("1e3" is 1000), `fallback` when absent; a text
// that is not a whole number within int's range is refused with a warning naming the file.
int intAttribute(const std::string &fileName, const tinyxml2::XMLElement *element, const char *name, int fallback);
// A number that keys an entry (a band's panel type, a rule's joint length), read as
// intAttribute reads it; a refused text is nullopt, told, and the caller skips the entry:
// keyed by the fallback it would replace the entry that the fallback keys.
std::optional<int> keyAttribute(const std::string &fileName, const tinyxml2::XMLElement *element, const char *name,
                                int fallback);
// An enumerated setting given by its number, read as intAttribute reads it (`fallback` when
// absent). A text that is no whole number, or a number `valid` refuses, is nullopt with a
// warning naming the file, the element, the key and the value: the caller keeps what it had.
std::optional<int> enumAttribute(const std::string &fileName, const tinyxml2::XMLElement *element, const char *name,
                                 int fallback, const char *enumName, bool (*valid)(int));
// The same for a field of a better enum E, which keeps its value when the setting is refused.
template <class E>
void readEnumAttribute(const std::string &fileName, const tinyxml2::XMLElement *element, const char *name,
                       int fallback, E &field)
{
    if (const std::optional<int> number = enumAttribute(fileName, element, name, fallback, E::_name(),
                                                        [](int value) { return E::_is_valid(value); }))
        field = E::_from_integral(*number);
}

// Empty when a number a settings file or record gives is finite and within [min, max];
// otherwise the warning that names where it was read, the key and the value: the text it
// was read from (`given`), quoted, when that is no number ("D = \"15mm\"").
std::string settingFault(const std::string &where, const std::string &key, double value, double min,
                         double max = std::numeric_limits<double>::max(), const char *given = nullptr);
// A number a settings file gives that the rules can use: finite and within [min, max].
// Otherwise a warning names the file, the key and the value, and the caller keeps what it
// had (its default).
bool usableSetting(const std::string &fileName, const std::string &key, double value, double min,
                   double max = std::numeric_limits<double>::max(), const char *given = nullptr);

// What tinyxml2 writes for a float attribute ("%.8g"), in the C locale.
std::string floatAttributeText(float value);

} // namespace velmor::design3d
