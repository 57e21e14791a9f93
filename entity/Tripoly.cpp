/*
 * Compares two numbers by testing that their signed difference lies strictly between minus and
 * plus the tolerance, which is 1e-6 unless the caller gives one.
 */
#include "Tripoly.h"

namespace PRODENTITY {

bool Tripoly::equal(float a, float b)
{
    // The subtraction is done in float and only its result is widened, to be compared with the
    // double bounds.
    const double d = static_cast<double>(a - b);
    return d > -1e-6 && d < 1e-6;
}

bool Tripoly::equal(float a, float b, float tol)
{
    const float d = a - b;
    // With a tolerance of zero or less no pair is equal, not even two identical values.
    return d > -tol && d < tol;
}

bool Tripoly::equal(double a, double b)
{
    const double d = a - b;
    return d > -1e-6 && d < 1e-6;
}

bool Tripoly::equal(double a, double b, double tol)
{
    const double d = a - b;
    return d > -tol && d < tol;
}

} // namespace PRODENTITY
