/*
 * Gathers pointers to the visited units whose id equals a given text, passing matching and other
 * units alike on to the base visitor.
 */
#include "ShapeUintIDVisitor.h"

#include "ShapeUnit.h"

namespace Shapeline {

ShapeUintIDVisitor::ShapeUintIDVisitor() = default;

ShapeUintIDVisitor::ShapeUintIDVisitor(std::string id)
    : m_id(std::move(id))
{
}

ShapeUintIDVisitor::ShapeUintIDVisitor(const ShapeUintIDVisitor &other) = default;
ShapeUintIDVisitor::ShapeUintIDVisitor(ShapeUintIDVisitor &&other) = default;
ShapeUintIDVisitor &ShapeUintIDVisitor::operator=(const ShapeUintIDVisitor &other) = default;
ShapeUintIDVisitor &ShapeUintIDVisitor::operator=(ShapeUintIDVisitor &&other) = default;
ShapeUintIDVisitor::~ShapeUintIDVisitor() = default;

void ShapeUintIDVisitor::apply(Shapeline::IShapeUnit &unit)
{
    // Units that share an id are added one by one; an empty m_id matches units without an id.
    if (unit.getID() == m_id)
        m_units.push_back(&unit);
    ShapeUnitVistor::apply(unit);
}

void ShapeUintIDVisitor::setId(std::string id)
{
    m_id = std::move(id);
}

} // namespace Shapeline
