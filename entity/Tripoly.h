#pragma once

#include "velmor_entity_export.h"

namespace PRODENTITY {

// Tolerance comparisons for coordinates and sizes; both bounds are strict and NaN never compares equal.
class VELMOR_ENTITY_EXPORT Tripoly
{
public:
    static bool equal(float a, float b);
    static bool equal(float a, float b, float tol);
    static bool equal(double a, double b);
    static bool equal(double a, double b, double tol);
};

} // namespace PRODENTITY
