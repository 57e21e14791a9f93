#pragma once

#include <osg/Geode>
#include <osg/ref_ptr>

#include <cmath>
#include <cstddef>
#include <map>
#include <mutex>
#include <utility>

namespace velmor {
namespace design3d {

enum class SharedGeodeKind : int { Arrowhead, TextPickBox };

// A node that many marks of a design draw alike, made once per kind and size: making one
// per mark held the window for half a second when every cabinet of a large design was
// marked, and each drew its own copy. Most marks of a design share a few sizes.
template <class Make>
osg::ref_ptr<osg::Geode> sharedGeode(SharedGeodeKind kind, float size, Make make)
{
    constexpr std::size_t kSizesKept = 512;
    // A size that is no number would break the ordering of the map.
    if (!std::isfinite(size))
        return make(size);
    static std::mutex mutex;
    // Kept past static destruction, as the fonts are: nodes must not outlive osg's own
    // singletons in the teardown order.
    static auto *kept = new std::map<std::pair<SharedGeodeKind, float>, osg::ref_ptr<osg::Geode>>;
    std::lock_guard<std::mutex> lock(mutex);
    const std::pair<SharedGeodeKind, float> key(kind, size);
    if (kept->size() >= kSizesKept && kept->count(key) == 0)
        kept->clear();
    osg::ref_ptr<osg::Geode> &found = (*kept)[key];
    if (!found)
        found = make(size);
    return found;
}

} // namespace design3d
} // namespace velmor
