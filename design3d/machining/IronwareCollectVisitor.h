#pragma once

#include "model/UnitVisitor.h"
#include "velmor_design3d_export.h"

#include <map>
#include <string>
#include <utility>

namespace braskod {

// Counts the hardware of a design by name and kind (a hinge's door type, a rail's or
// slide's size), hardware models that are no hardware units included. Hidden units are
// skipped.
class VELMOR_DESIGN3D_EXPORT IronwareCollectVisitor : public UnitVisitor
{
public:
    IronwareCollectVisitor();

    using UnitVisitor::apply;
    void apply(Ironware &item) override;
    void apply(Model &model) override;

    // (name, kind) -> count
    std::map<std::pair<std::string, std::string>, int> counts;
    // Hardware units counted.
    int total = 0;
};

} // namespace braskod
