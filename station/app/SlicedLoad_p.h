#pragma once
// Test access to SlicedLoad: slices cut by a count of yield points as well as by time, so
// a test counts slices rather than timing them.

namespace slicedload {
// 0 (the default): by time only.
void setPointsPerSlice(int points);
} // namespace slicedload
