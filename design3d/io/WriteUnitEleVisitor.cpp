/*
 * Turns a scene graph into an element tree in one walk, with a stack whose top is the XML node
 * that new elements go under. Groups, units and cabinets push their element, traverse their
 * children and pop it, so the stack is back at its former depth after each node. Names that cannot
 * be written do not stop the walk; they clear a flag that the caller checks afterwards.
 */
#include "WriteUnitEleVisitor.h"

#include "UnitFactories.h"
#include "braskodIO.h"
#include "machining/UnitTVisitor.h"
#include "model/BaseCupboard.h"
#include "model/ExpressionData.h"
#include "view/EditDimension.h"

#include <cstring>

namespace {

// The free dimensions a cabinet owns: those below it but not below a nested cabinet, which
// writes its own. Hidden ones (node mask 0) are not found.
class OwnDimensions : public UnitTVisitor<dimension::FreeEditDimension>
{
public:
    explicit OwnDimensions(const BaseCupboard &owner)
        : m_owner(owner)
    {
    }

    void apply(osg::Node &node) override
    {
        // The walk starts at the owner, itself a cabinet, so it has to be let through or nothing
        // would be found.
        if (&node != &m_owner && dynamic_cast<BaseCupboard *>(&node))
            return;
        UnitTVisitor::apply(node);
    }

private:
    const BaseCupboard &m_owner;
};

} // namespace

WriteUnitEleVisitor::WriteUnitEleVisitor(tinyxml2::XMLDocument &document)
    : m_document(document)
    , m_stack{&document}
{
    setTraversalMode(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    // OSG ors the override into a node's own mask, which lets nodes with mask 0 through.
    setNodeMaskOverride(0xFFFFFFFF);
}

WriteUnitEleVisitor::~WriteUnitEleVisitor() = default;

void WriteUnitEleVisitor::apply(osg::Group &group)
{
    // A node of another class that ends up here is left out along with its subtree, as nothing
    // traverses it.
    if (std::strcmp(group.className(), "Group") != 0)
        return;
    tinyxml2::XMLElement *element = m_document.NewElement("Group");
    element->SetAttribute("Name", group.getName().c_str());
    tinyxml2::XMLNode *parent = m_stack.back();
    parent->InsertEndChild(element);
    m_stack.push_back(element);
    traverse(group);
    m_stack.pop_back();
    // A group that holds no unit disappears, unless it is the scene element.
    if (element->NoChildren() && parent != &m_document)
        parent->DeleteChild(element);
}

void WriteUnitEleVisitor::apply(BaseUnit &unit)
{
    ParamData *data = unit.getParamData();
    if (!data)
        return;
    tinyxml2::XMLElement *element = m_document.NewElement(unit.className());
    m_stack.back()->InsertEndChild(element);
    // The first failing write skips the later ones, but the element stays and its children are
    // still written. The flag is never set back to true.
    if (!braskodIO::writeAttribute(*data, element) || !braskodIO::writeProperty(*data, element))
        m_complete = false;
    m_stack.push_back(element);
    traverse(unit);
    m_stack.pop_back();
    if (!braskodIO::writeSubParamData(*data, element))
        m_complete = false;
}

void WriteUnitEleVisitor::apply(BaseCupboard &unit)
{
    // A cabinet without expression data is left out together with everything below it.
    ExpressionData *data = dynamic_cast<ExpressionData *>(unit.BaseUnit::getParamData());
    if (!data)
        return;
    tinyxml2::XMLElement *element = m_document.NewElement(unit.className());
    m_stack.back()->InsertEndChild(element);
    if (!braskodIO::writeAttribute(*data, element) || !braskodIO::writeProperty(*data, element)
        || !braskodIO::writeParameterList(*data, element))
        m_complete = false;
    m_stack.push_back(element);
    traverse(unit);
    m_stack.pop_back();

    static const osg::ref_ptr<DimensionIOFactory> dimensions = new DimensionIOFactory;
    OwnDimensions own(unit);
    unit.accept(own);
    for (dimension::FreeEditDimension *d : own.nodes)
        element->InsertEndChild(dimensions->writeUnit(d, m_document));

    if (!braskodIO::writeSubParamData(*data, element))
        m_complete = false;
}
