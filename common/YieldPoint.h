#pragma once
// Places where work over a whole order (20,000 parts) may pause for the event loop. Shared
// readers and the pages mark them; the station's sliced loads (station/app/SlicedLoad)
// decide what a pause does. With no load running a point does nothing, so a reader built
// into another program (a fuzz harness, a tool) carries them at no cost.

#include <atomic>

namespace velmor {

using YieldHandler = void (*)();

// One handler for the whole program: with default visibility this inline function's static
// is one object across the shared libraries (Core's readers mark points too); hidden, each
// library would get a copy of its own that no load ever sets.
#if defined(__GNUC__)
__attribute__((visibility("default")))
#endif
inline std::atomic<YieldHandler> &yieldHandler()
{
    static std::atomic<YieldHandler> handler{nullptr};
    return handler;
}

inline void yieldPoint()
{
    if (const YieldHandler handler = yieldHandler().load(std::memory_order_acquire))
        handler();
}

// Empties a container of a whole order's records one element at a time with a yield point
// after each: freeing 20,000 parts at once holds the window as long as reading them would.
template <class Container>
void clearWithYields(Container &container)
{
    Container old;
    old.swap(container);
    for (auto it = old.begin(); it != old.end();) {
        it = old.erase(it);
        yieldPoint();
    }
}

} // namespace velmor
