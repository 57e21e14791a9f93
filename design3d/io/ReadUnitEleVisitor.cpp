/*
 * Builds the scene while tinyxml2 walks the document: entering an element creates its node under
 * the one on top of the stack, and leaving it pops that node and builds it if it is an outermost
 * unit. The stack mirrors the open elements above the root group, so every enter must push one
 * entry.
 */
#include "ReadUnitEleVisitor.h"

#include "UnitIOManager.h"
#include "model/BaseUnit.h"

#include <osg/Notify>

#include <exception>

ReadUnitEleVisitor::ReadUnitEleVisitor(const std::atomic<bool> *stop)
    : m_root(new osg::Group)
    , m_stack{m_root}
    , m_stop(stop)
{
}

ReadUnitEleVisitor::~ReadUnitEleVisitor() = default;

bool ReadUnitEleVisitor::VisitEnter(const tinyxml2::XMLElement &element, const tinyxml2::XMLAttribute *)
{
    osg::Group *parent = m_stack.back() ? m_stack.back()->asGroup() : nullptr;
    if (m_stop && m_stop->load(std::memory_order_relaxed))
        m_stopped = true;
    if (!parent || m_stopped) {
        // tinyxml2 calls VisitExit even after a false answer here, so an empty entry keeps the
        // pops balanced.
        m_stack.emplace_back();
        return false;
    }
    osg::ref_ptr<osg::Node> node = UnitIOManager::get().createUnit(&element);
    if (node)
        parent->addChild(node.get());
    m_stack.push_back(node);
    return true;
}

bool ReadUnitEleVisitor::VisitExit(const tinyxml2::XMLElement &)
{
    const osg::ref_ptr<osg::Node> node = m_stack.back();
    m_stack.pop_back();
    if (m_stopped)
        return false;
    BaseUnit *unit = dynamic_cast<BaseUnit *>(node.get());
    // Units nested in units are built by their outermost unit's rebuild.
    if (unit && !dynamic_cast<BaseUnit *>(m_stack.back().get())) {
        try {
            unit->buildOutermost();
        } catch (const std::exception &e) {
            // A unit the file describes badly stays as read; the rest of the design loads.
            osg::notify(osg::NOTICE) << unit->className() << " " << unit->getName() << ": " << e.what()
                                     << std::endl;
        }
    }
    // Below an element that gave no node, false ends the walk over its remaining children.
    return m_stack.back() != nullptr;
}

osg::Node *ReadUnitEleVisitor::getFirstNode() const
{
    return m_root->getNumChildren() > 0 && !m_stopped ? m_root->getChild(0) : nullptr;
}
