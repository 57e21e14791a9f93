// Input: a path on the first line, an XML document after it. The path is looked up from
// the document element and from the document, then found-or-appended; only the path
// functions' own exception may leave.
#include "io/XPath.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::string::size_type newline = input.find('\n');
    const std::string path = input.substr(0, newline);
    const std::string xml = newline == std::string::npos ? std::string() : input.substr(newline + 1);
    tinyxml2::XMLDocument document;
    document.Parse(xml.data(), xml.size());
    using namespace tinyxml2::tixml2ex;
    try {
        if (tinyxml2::XMLElement *found = findElement(document.RootElement(), path))
            getAttributeText(found, path, false);
    } catch (const XmlException &) {
    }
    try {
        findElement(&document, path);
    } catch (const XmlException &) {
    }
    try {
        if (document.RootElement())
            findOrAppendElement(document.RootElement(), path, {{"a", "b"}}, "text");
    } catch (const XmlException &) {
    }
    try {
        findOrCreateChild(document.RootElement(), path.c_str());
    } catch (const XmlException &) {
    }
    return 0;
}
