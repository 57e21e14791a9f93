#pragma once
// Bounds of the label settings file, for its tests; never used outside the library.

#include "common/OutsideXml.h"

namespace velmor::labelsetting {

// The file holds dozens of parameters, a few kilobytes: a bound near that keeps a file that
// grew by accident (or was replaced) from being parsed at every label.
constexpr velmor::XmlBounds ConfigBounds{256 * 1024, 20000, 100000};

} // namespace velmor::labelsetting
