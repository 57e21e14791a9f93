#pragma once

#include "velmor_design3d_export.h"

#include <osg/ref_ptr>

#include <string>

namespace osgText {
class Font;
}

namespace velmor {
namespace design3d {

// The one way the view finds the Windows fonts its texts name ("fonts/simhei.ttf",
// "fonts/calibri.ttf"): under the base folder, then on osgDB's data path, then the free
// font the defaults file maps the name to. Null when none loads: the text then keeps
// osgText's default font. Loaded fonts are kept for the process.
VELMOR_DESIGN3D_EXPORT osg::ref_ptr<osgText::Font> resolveDesignFont(const std::string &name);

} // namespace design3d
} // namespace velmor
