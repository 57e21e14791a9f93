#pragma once

#include <osg/PolygonMode>

// One process-wide filled front-and-back polygon mode: models and machining markers set
// it PROTECTED so a wire-frame override higher in the scene does not reach them.
osg::PolygonMode *filledPolygonMode();
