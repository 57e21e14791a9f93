#pragma once

#include "velmor_design3d_export.h"

// A collector of the machining (holes, slots, U-slots) that enters each panel.
class VELMOR_DESIGN3D_EXPORT ICollecter
{
public:
    virtual ~ICollecter();
    virtual void run() = 0;
    virtual void clear() = 0;
};
