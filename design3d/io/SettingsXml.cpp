/*
 * Resolves design file names, applies the limits and decoding of design files, loads and saves
 * settings documents, and turns attribute texts into checked numbers. Loading goes in a fixed
 * order: size, decoding to UTF-8, checks on the text, then the parse. Saving tests the same size
 * limit before it touches the disk. Numbers are parsed in the C locale whatever the process uses,
 * and the checked attribute readers warn about a refused value and answer with the fallback or
 * with nothing.
 */
#include "SettingsXml_p.h"

#include "common/OutsideXml.h"
#include "common/AtomicFile.h"
#include "common/BaseFolder.h"
#include "common/NumberText.h"
#include "common/TextDecoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <osg/Notify>
#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <optional>
#include <sstream>

namespace velmor::design3d {

QString designFilePath(const std::string &fileName)
{
    QString name = QString::fromStdString(fileName);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty name stays empty instead of turning into the base folder itself. A relative one
    // such as "config\a.xml" becomes "config/a.xml" under the base folder.
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    return QDir::cleanPath(velmor::baseFolder() + QLatin1Char('/') + name);
}

std::string designFileSizeFault(qint64 bytes)
{
    // The limit itself, 67108864 bytes, is still allowed; the loaders refuse only what is larger,
    // so the two comparisons must change together.
    if (bytes <= kMaxDesignFileBytes)
        return std::string();
    return "the file would be " + std::to_string(bytes) + " bytes, over the " + std::to_string(kMaxDesignFileBytes)
        + " bytes a design file may have to be opened again";
}

std::string designDocumentDepthFault(const tinyxml2::XMLDocument &document)
{
    // tinyxml2 refuses a document whose elements nest to its limit; walked without recursion.
    int depth = 0;
    // `depth` is 0 for the document's direct children, so an element counts as depth + 1. For an
    // element a holding b holding a text, b gives 2 and the text, one step deeper, is not counted.
    int deepest = 0;
    const tinyxml2::XMLNode *node = document.FirstChild();
    while (node) {
        if (node->ToElement())
            deepest = std::max(deepest, depth + 1);
        if (node->FirstChild()) {
            ++depth;
            node = node->FirstChild();
            continue;
        }
        // With no child left, climb to the nearest ancestor that has a next sibling, giving back
        // one level per step. Arriving at the document means the whole tree is done, and the null
        // node ends both loops.
        while (node && !node->NextSibling()) {
            node = node->Parent();
            --depth;
            if (node == &document)
                node = nullptr;
        }
        if (node)
            node = node->NextSibling();
    }
    // Strictly less: a design nested exactly to the limit is refused as well.
    if (deepest < TINYXML2_MAX_ELEMENT_DEPTH)
        return std::string();
    return "the design nests " + std::to_string(deepest) + " levels deep; a design file may nest fewer than "
        + std::to_string(TINYXML2_MAX_ELEMENT_DEPTH) + " to be opened again";
}

QByteArray designDocumentUtf8(const QByteArray &bytes, QByteArray *followed, std::string *refusal)
{
    if (followed)
        followed->clear();
    if (refusal)
        refusal->clear();
    const QByteArray declaredAtStart = velmor::xmlDeclaredEncoding(bytes);
    // Sound UTF-8 whose declaration gives no reason to read it otherwise goes back untouched, with
    // its byte-order mark if it has one.
    if (velmor::isValidUtf8(bytes) && velmor::damagedUtf8Offset(bytes, declaredAtStart) < 0
        && !velmor::followsLegacyDeclaration(bytes.constData(), bytes.size(), declaredAtStart))
        return bytes;
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray body = marked ? bytes.mid(3) : bytes;
    const QByteArray declared = velmor::xmlDeclaredEncoding(body);
    const QTextCodec *codec = declared.isEmpty() ? nullptr : QTextCodec::codecForName(declared);
    // Written in the declared code page by a tool that put the mark in front.
    const bool follow = marked && codec && codec->mibEnum() != 106 && !codec->name().startsWith("UTF-");
    // The mark is cut off only when the declaration is followed. The `damaged` offset counts
    // within `source`, so the line lookup below must use the same bytes.
    const QByteArray source = follow ? body : bytes;
    qsizetype damaged = -1;
    const QString text = velmor::decodeXmlText(source, &damaged);
    if (damaged >= 0) {
        // A character cut in half or a stray byte in UTF-8: refused, never read as a code page.
        if (refusal)
            *refusal = velmor::damagedUtf8Text(velmor::lineOfOffset(source, damaged)).toStdString();
        return QByteArray();
    }
    // Set only after the decoding succeeded, so a refusal leaves `followed` empty.
    if (follow && followed)
        *followed = codec->name();
    return text.toUtf8();
}

void noticeFollowedDeclaration(const std::string &fileName, const QByteArray &followed)
{
    if (!followed.isEmpty())
        osg::notify(osg::NOTICE) << fileName << ": the byte-order mark says UTF-8, the declaration "
                                 << followed.constData() << "; read as " << followed.constData() << std::endl;
}

bool loadSettingsXml(const std::string &fileName, tinyxml2::XMLDocument &document)
{
    QFile file(designFilePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > kMaxDesignFileBytes) {
        osg::notify(osg::NOTICE) << fileName << ": larger than " << kMaxDesignFileBytes << " bytes" << std::endl;
        return false;
    }
    // readAll takes the file's own size; a read of the limit allocates the whole limit.
    const QByteArray bytes = file.readAll();
    // Asked again because the file may have grown between the size test and the read.
    if (bytes.size() > kMaxDesignFileBytes)
        return false;
    // The same decoding as every design document: GB18030 from older tools is read as
    // GB18030, damaged UTF-8 is refused with its line.
    QByteArray followed;
    std::string refusal;
    const QByteArray utf8 = designDocumentUtf8(bytes, &followed, &refusal);
    if (!refusal.empty()) {
        osg::notify(osg::NOTICE) << fileName << ": " << refusal << std::endl;
        return false;
    }
    noticeFollowedDeclaration(fileName, followed);
    if (velmor::xmlDeclares(utf8)) {
        osg::notify(osg::NOTICE) << fileName << ": " << velmor::xmlDeclarationsRefusedText().toStdString() << std::endl;
        return false;
    }
    const QString fault = velmor::xmlBoundsFault(utf8);
    if (!fault.isEmpty()) {
        osg::notify(osg::NOTICE) << fileName << ": " << fault.toStdString() << std::endl;
        return false;
    }
    if (document.Parse(utf8.constData(), static_cast<size_t>(utf8.size())) != tinyxml2::XML_SUCCESS) {
        osg::notify(osg::NOTICE) << fileName << ": " << document.ErrorStr() << std::endl;
        return false;
    }
    // A document that holds only a comment parses without error but has no root element, which
    // counts as a failure here.
    return document.RootElement() != nullptr;
}

bool saveSettingsXml(const tinyxml2::XMLDocument &document, const std::string &fileName)
{
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    const QString path = designFilePath(fileName);
    QString error;
    // CSize counts the closing zero.
    const QByteArray bytes(printer.CStr(), printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0);
    // Tested before the write, so an oversized document leaves the existing file as it was.
    const std::string tooBig = designFileSizeFault(bytes.size());
    if (!tooBig.empty()) {
        osg::notify(osg::NOTICE) << fileName << ": " << tooBig << std::endl;
        return false;
    }
    if (!velmor::writeFileAtomically(path, bytes, &error)) {
        osg::notify(osg::NOTICE) << fileName << ": " << error.toStdString() << std::endl;
        return false;
    }
    return true;
}

namespace {

locale_t cLocale()
{
    // Created on the first call and kept for the life of the process. Handing it to strtod_l
    // leaves the process's locale alone; in a locale with a decimal comma, plain strtod would read
    // "1.5" as 1.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

} // namespace

double leadingCNumber(const char *text, double fallback)
{
    if (!text)
        return fallback;
    char *end = nullptr;
    const double value = strtod_l(text, &end, cLocale());
    // An unmoved `end` means no number was found. "20mm" gives 20 here, while "mm" and an empty
    // text give the fallback.
    return end == text ? fallback : value;
}

double settingNumber(const char *text)
{
    if (!text)
        return std::nan("");
    char *end = nullptr;
    const double value = strtod_l(text, &end, cLocale());
    if (end == text)
        return std::nan("");
    // strtod_l skips blanks in front by itself; those behind are skipped here so that only other
    // leftovers spoil the value. " 20 " gives 20, "20mm" gives NaN.
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')
        ++end;
    return *end == '\0' ? value : std::nan("");
}

// An absent attribute arrives as a null text and so gives the fallback; `element` itself must not
// be null.
double numberAttribute(const tinyxml2::XMLElement *element, const char *name, double fallback)
{
    return leadingCNumber(element->Attribute(name), fallback);
}

namespace {

// The attribute's whole number; absent, `fallback`; no whole number within int's range,
// nullopt with a warning naming the file and what the caller does (`instead`).
std::optional<int> wholeAttribute(const std::string &fileName, const tinyxml2::XMLElement *element,
                                  const char *name, int fallback, const char *instead)
{
    const char *text = element->Attribute(name);
    if (!text)
        return fallback;
    const double value = settingNumber(text);
    // The range is tested before the cast, since converting a double outside int's range is
    // undefined. "1e3" passes as 1000; "2.5" fails the trunc test, "3000000000" the upper bound,
    // and "abc" arrives as NaN and fails isfinite.
    if (std::isfinite(value) && value == std::trunc(value) && value >= INT_MIN && value <= INT_MAX)
        return static_cast<int>(value);
    osg::notify(osg::WARN) << fileName << ": " << element->Name() << " " << name << " = \"" << text << "\" 不是整数，"
                           << instead << std::endl;
    return std::nullopt;
}

} // namespace

int intAttribute(const std::string &fileName, const tinyxml2::XMLElement *element, const char *name, int fallback)
{
    // An absent and a refused attribute both end as `fallback`; only the refused one leaves a
    // warning.
    return wholeAttribute(fileName, element, name, fallback, "保留原值").value_or(fallback);
}

std::optional<int> enumAttribute(const std::string &fileName, const tinyxml2::XMLElement *element, const char *name,
                                 int fallback, const char *enumName, bool (*valid)(int))
{
    const std::optional<int> number = wholeAttribute(fileName, element, name, fallback, "保留原值");
    // An empty result has been warned about already and is passed on. `valid` also judges the
    // fallback of an absent attribute, so a fallback outside the enum is refused too.
    if (!number || valid(*number))
        return number;
    osg::notify(osg::WARN) << fileName << ": " << element->Name() << " " << name << " = " << *number << " 不可用（不是 "
                           << enumName << " 的值），保留原值" << std::endl;
    return std::nullopt;
}

std::optional<int> keyAttribute(const std::string &fileName, const tinyxml2::XMLElement *element, const char *name,
                                int fallback)
{
    // Differs from intAttribute in keeping the refusal visible: absent gives the fallback, refused
    // gives nullopt, and the warning says the entry is skipped.
    return wholeAttribute(fileName, element, name, fallback, "跳过此项");
}

namespace {

// Six digits, or as many as read back as the value, as a double or as the float it was
// read as: six would state 10000.0001 as "10000", the bound it exceeds.
std::string refusedNumberText(double value)
{
    const bool isFloat = std::isfinite(value) && double(float(value)) == value;
    std::string text;
    // Seventeen digits are enough to read any double back exactly, so the loop needs no more. A
    // float 0.1 widened to double stops at six digits: "0.1" is not the same double but reads back
    // as the same float.
    for (int digits = 6; digits <= 17; ++digits) {
        text = velmor::streamNumberText(value, digits);
        double back = 0;
        float backFloat = 0;
        const char *end = text.data() + text.size();
        if (std::from_chars(text.data(), end, back).ec != std::errc() || back == value)
            break;
        if (isFloat && std::from_chars(text.data(), end, backFloat).ec == std::errc() && backFloat == float(value))
            break;
    }
    return text;
}

} // namespace

std::string settingFault(const std::string &where, const std::string &key, double value, double min, double max,
                         const char *given)
{
    // NaN fails isfinite, so an unreadable text is refused whatever the bounds are.
    if (std::isfinite(value) && value >= min && value <= max)
        return std::string();
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << where << ": " << key << " = ";
    // The original text is quoted only for NaN; a number that is merely out of range is shown as a
    // number.
    if (given && std::isnan(value))
        text << '"' << given << '"';
    else
        text << refusedNumberText(value);
    text << " 不可用（";
    text.precision(10); // bounds such as INT_MAX in full
    // Three wordings: no bounds on either side asks for a finite number, a real upper bound names
    // both ends, and otherwise only the minimum is named. The default `max` is the largest double
    // and counts as no upper bound.
    if (min <= -std::numeric_limits<double>::max() && max >= std::numeric_limits<double>::max())
        text << "应为有限数";
    else if (max < std::numeric_limits<double>::max())
        text << "应在 " << min << " 与 " << max << " 之间";
    else
        text << "应不小于 " << min;
    text << "），保留原值";
    return text.str();
}

bool usableSetting(const std::string &fileName, const std::string &key, double value, double min, double max,
                   const char *given)
{
    const std::string fault = settingFault(fileName, key, value, min, max, given);
    if (fault.empty())
        return true;
    osg::notify(osg::WARN) << fault << std::endl;
    return false;
}

std::string floatAttributeText(float value)
{
    std::ostringstream out;
    // The classic locale keeps a decimal point and adds no digit grouping; with eight digits a
    // float 0.1 comes out as "0.1".
    out.imbue(std::locale::classic());
    out.precision(8);
    out << static_cast<double>(value);
    return out.str();
}

} // namespace velmor::design3d
