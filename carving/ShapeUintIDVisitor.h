/*
 * Declares a search by id over shape units: give the id, let the visitor run over the units, then
 * read the matches from getUnitV. The matches gather in one list that lasts as long as the
 * visitor.
 */
#pragma once

#include "velmor_carving_export.h"

#include "UnitVisitors.h"

#include <string>
#include <vector>

namespace Shapeline {

// Collects the units with one id, nested units of polyline units included.
class VELMOR_CARVING_EXPORT ShapeUintIDVisitor : public Shapeline::ShapeUnitVistor
{
public:
    ShapeUintIDVisitor();
    explicit ShapeUintIDVisitor(std::string id);
    ShapeUintIDVisitor(const ShapeUintIDVisitor &other);
    ShapeUintIDVisitor(ShapeUintIDVisitor &&other);
    ShapeUintIDVisitor &operator=(const ShapeUintIDVisitor &other);
    ShapeUintIDVisitor &operator=(ShapeUintIDVisitor &&other);
    virtual ~ShapeUintIDVisitor();

    using ShapeUnitVistor::apply;
    void apply(Shapeline::IShapeUnit &unit) override;
    virtual void setId(std::string id);

    const std::string &getId() const { return m_id; }
    // The reference is to the live list, which grows with further visits.
    const std::vector<Shapeline::IShapeUnit *> &getUnitV() const { return m_units; }

private:
    std::string m_id;
    // Not owned: the pointers hold only while the visited units exist.
    std::vector<Shapeline::IShapeUnit *> m_units;
};

} // namespace Shapeline
