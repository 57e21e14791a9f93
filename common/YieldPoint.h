#pragma once
// Places where work over a whole order (20,000 parts) may pause for the event loop. Shared
// readers and the pages mark them; the station's sliced loads (station/app/SlicedLoad)
// decide what a pause does. With no load running a point does nothing, so a reader built
// into another program (a fuzz harness, a tool) carries them at no cost.

#include <atomic>

namespace velmor {

using YieldHandler = void (*)();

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

} // namespace velmor
