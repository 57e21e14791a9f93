#pragma once
// Work over a whole order (20,000 parts) on the GUI thread, in slices: at the yield points
// the work marks (velmor::yieldPoint, common/YieldPoint.h), the event loop runs once the
// slice's time is spent, so the window repaints and timers fire. For the whole load the
// page guard is up: a click starts no second action, and a scan typed meanwhile is held
// and handled after the load, on whole data, never on half-loaded lists.
//
//     const SlicedLoad load;           // the guard goes up
//     for (...) { work(); velmor::yieldPoint(); }
//                                      // down at the end of the scope; held scans follow
//
// Outside a load, or off the GUI thread, yield points do nothing. Loads nest; the
// outermost one owns the slices.

#include "common/YieldPoint.h"

#include <QElapsedTimer>

class SlicedLoad
{
public:
    SlicedLoad();
    ~SlicedLoad();
    SlicedLoad(const SlicedLoad &) = delete;
    SlicedLoad &operator=(const SlicedLoad &) = delete;

    // Slices ended so far (each one a pass of the event loop).
    int slices() const { return m_slices; }

    // The time a slice may take: well inside the ~100 ms a window may go unpainted, with
    // room for the paint that follows.
    static constexpr int SliceMs = 25;

private:
    static void yieldIfDue();

    SlicedLoad *m_outer = nullptr;
    QElapsedTimer m_slice;
    int m_points = 0;
    int m_slices = 0;
};
