/*
 * Rewrites the ids of visited shape units according to a mode chosen before the visit. apply
 * settles the unit's own id first and then passes the unit to the base visitor in each mode. New
 * ids come from a static function of Scene and depend on the unit's shape type, not on the stored
 * scene pointer.
 */
#include "ShapeUintAutoNewIDVisitor.h"

#include "Scene.h"

#include "ShapeUnit.h"

namespace Shapeline {

ShapeUintAutoNewIDVisitor::ShapeUintAutoNewIDVisitor() = default;

ShapeUintAutoNewIDVisitor::ShapeUintAutoNewIDVisitor(felsig::Scene *scene)
    : m_scene(scene)
{
}

ShapeUintAutoNewIDVisitor::ShapeUintAutoNewIDVisitor(const ShapeUintAutoNewIDVisitor &other) = default;
ShapeUintAutoNewIDVisitor::ShapeUintAutoNewIDVisitor(ShapeUintAutoNewIDVisitor &&other) = default;
ShapeUintAutoNewIDVisitor &
ShapeUintAutoNewIDVisitor::operator=(const ShapeUintAutoNewIDVisitor &other) = default;
ShapeUintAutoNewIDVisitor &
ShapeUintAutoNewIDVisitor::operator=(ShapeUintAutoNewIDVisitor &&other) = default;
ShapeUintAutoNewIDVisitor::~ShapeUintAutoNewIDVisitor() = default;

void ShapeUintAutoNewIDVisitor::apply(Shapeline::IShapeUnit &unit)
{
    // The id rule needs no scene state, so an unset scene gives the same ids.
    switch (m_mode) {
    case newAll:
        unit.setID(felsig::Scene::CreateGUID(unit.getShapeType()));
        break;
    case newIfEmpty:
        // Units that already have an id keep it.
        if (unit.getID().empty())
            unit.setID(felsig::Scene::CreateGUID(unit.getShapeType()));
        break;
    case clearAll:
        // The empty text is what newIfEmpty tests for, so a later pass in that mode gives these
        // units new ids.
        unit.setID(std::string());
        break;
    }
    ShapeUnitVistor::apply(unit);
}

void ShapeUintAutoNewIDVisitor::setScene(felsig::Scene *scene)
{
    m_scene = scene;
}

void ShapeUintAutoNewIDVisitor::setModel(Mode mode)
{
    m_mode = mode;
}

} // namespace Shapeline
