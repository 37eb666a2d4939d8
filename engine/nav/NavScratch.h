// Sizing of the crowd's per-agent buffers. A buffer that must grow gets a sixteenth of room more
// than asked for (engine/core/Growth.h: enough for the agents that come between two steps), not
// the doubling a vector would give itself; one left far larger than the crowd (agents gone) is
// cut back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/core/Growth.h"

namespace engine::nav {

// Resizes v to n, keeping its first min(size, n) values.
template <class T>
void fitTo(std::vector<T>& v, size_t n) {
    if (v.capacity() < n || v.capacity() > 2 * engine::core::grownCapacity(n)) {
        std::vector<T> fresh;
        fresh.reserve(engine::core::grownCapacity(n));
        fresh.assign(v.begin(), v.begin() + std::ptrdiff_t(std::min(v.size(), n)));
        v.swap(fresh);
    }
    v.resize(n);
}

// Frees v's buffer (assigning {} would keep it).
template <class T>
void release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

}  // namespace engine::nav
