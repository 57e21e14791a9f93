#pragma once
// How far from the origin anything of a design may stand.

namespace velmor::design3d {

// Designs are measured in millimetres; a place a kilometre away is a mistake (a value
// typed as 1e30), not a room, and float coordinates there keep no millimetres.
constexpr double kFarthestPlace = 1e6;

} // namespace velmor::design3d
