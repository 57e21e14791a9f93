#pragma once

#include "velmor_design3d_export.h"

#include <osg/Vec3f>

class Panel;

// Lengthens (positive length) or shortens (negative) a panel on one edge of its outline
// rectangle while the opposite edge stays, then rebuilds it. The direction is given in the
// panel's outline frame and must lie along X or Y; a zero direction counts as +X.
// Throws std::logic_error before touching the panel when the direction or length is refused.
VELMOR_DESIGN3D_EXPORT void ExtendPanel(Panel *panel, osg::Vec3f direction, double length);
