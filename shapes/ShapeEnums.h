/*
 * Defines the enumerations through BETTER_ENUM, which also lets values be converted to and from
 * their names.
 */
#pragma once

#include "BetterEnum.h"
#include "velmor_shapes_export.h"

#include <string>

namespace Shapeline {

// With the numbers written out, a name can be added in between without shifting the others.
BETTER_ENUM(ShapeType, int, unknownType = 0, lineType = 1, arcType = 2, polylineType = 3,
            circleType = 4, rectangleType = 5, splineType = 6)
BETTER_ENUM(ArcShapeDataType, int, CenterAngle = 0, ThreePoint = 1)
BETTER_ENUM(ScaleType, int, WidthHeight = 0, XY = 1)

} // namespace Shapeline

namespace felsig {

// unknown has no case in KnifeTypeToChs() and gets its default text.
BETTER_ENUM(KnifeType, int, unknown = 0, custom = 1, cylinder = 2, hemisphere = 3, cone = 4)
BETTER_ENUM(Face, int, frontage = 0, backage = 1)
BETTER_ENUM(KMovingType, int, on_line = 0, in_line = 1, out_line = 2, panel = 3)

// Display name of a knife type, UTF-8.
VELMOR_SHAPES_EXPORT std::string KnifeTypeToChs(felsig::KnifeType type);

} // namespace felsig
