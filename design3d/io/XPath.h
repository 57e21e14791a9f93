#pragma once

#include "velmor_design3d_export.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tinyxml2 {
class XMLElement;
class XMLNode;

namespace tixml2ex {

// Every failure of the path functions below.
class VELMOR_DESIGN3D_EXPORT XmlException : public std::logic_error
{
public:
    explicit XmlException(const std::string &message) : std::logic_error(message) {}
    ~XmlException() override;
    const char *what() const noexcept override;
};

using AttributeList = std::vector<std::pair<std::string, std::string>>;

// Short XPath-like paths: "A/B[@Name='x']", "/Root/A", "//A", ".", "..", "*".
// Values are compared as written: quotes protect nothing, so a value may not hold
// "/", "[", "]", "@", "=", "." or "*". Null when nothing matches, or for a null node or
// an empty path.
VELMOR_DESIGN3D_EXPORT XMLElement *findElement(XMLNode *start, std::string path);

// Makes one new element per named step below the start node, the predicates as its
// attributes; the last one also gets `attributes` and, when not empty, `text`.
VELMOR_DESIGN3D_EXPORT XMLElement *appendElement(XMLNode *start, const std::string &path,
                                                 const AttributeList &attributes,
                                                 const std::string &text);

VELMOR_DESIGN3D_EXPORT XMLElement *findOrAppendElement(XMLNode *start, const std::string &path,
                                                       const AttributeList &attributes,
                                                       const std::string &text);

// The first child element of that name, or a new one added as the parent's last child.
VELMOR_DESIGN3D_EXPORT XMLElement *findOrCreateChild(XMLNode *parent, const char *name);

// Empty for an absent attribute unless `throwIfAbsent`.
VELMOR_DESIGN3D_EXPORT std::string getAttributeText(const XMLElement *element,
                                                    const std::string &name, bool throwIfAbsent);

} // namespace tixml2ex
} // namespace tinyxml2
