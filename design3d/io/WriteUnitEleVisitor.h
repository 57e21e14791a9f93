#pragma once

#include "model/UnitVisitor.h"

#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLNode;
} // namespace tinyxml2

// Writes the units and plain groups of a scene as design-document elements, nested as the
// nodes are; every node is visited, hidden or not.
class VELMOR_DESIGN3D_EXPORT WriteUnitEleVisitor : public UnitVisitor
{
public:
    explicit WriteUnitEleVisitor(tinyxml2::XMLDocument &document);
    ~WriteUnitEleVisitor() override;

    const char *className() const override { return "WriteUnitEleVisitor"; }

    using UnitVisitor::apply;
    void apply(osg::Group &group) override;
    void apply(BaseCupboard &unit) override;
    void apply(BaseUnit &unit) override;

    // False once a unit held a key or parameter name that cannot stand as an XML name: the
    // document would not read back.
    bool isComplete() const { return m_complete; }

private:
    tinyxml2::XMLDocument &m_document;
    std::vector<tinyxml2::XMLNode *> m_stack;
    bool m_complete = true;
};
