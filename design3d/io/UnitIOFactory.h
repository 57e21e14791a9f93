#pragma once

#include "velmor_design3d_export.h"

#include <osg/Referenced>

#include <string>

namespace osg {
class Node;
}
namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

// Creates, reads and writes the nodes of one kind, named by its element name.
class VELMOR_DESIGN3D_EXPORT UnitIOFactory : public osg::Referenced
{
public:
    explicit UnitIOFactory(std::string type);

    const std::string &getType() const { return m_type; }
    bool operator==(const UnitIOFactory &other) const { return m_type == other.m_type; }

    // A new, empty node of the kind; the caller takes the reference.
    virtual osg::Node *createUnit() const = 0;
    virtual osg::Node *createUnit(const tinyxml2::XMLElement *element) const = 0;
    // A new element describing the node, not inserted anywhere; null for another kind.
    virtual tinyxml2::XMLElement *writeUnit(osg::Node *node,
                                            tinyxml2::XMLDocument &document) const = 0;

protected:
    ~UnitIOFactory() override;

private:
    std::string m_type;
};
