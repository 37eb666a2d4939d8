#pragma once
// Growth of the tables that get one row per object as a scene fills (the object registry, the
// physics and render rows, the entity pools). A vector doubles when full, so a crowd of 10,000
// leaves up to half of each such table unused; these grow by a sixteenth instead. The extra copies
// happen while objects are made, never in a frame's passes.

#include <cstddef>
#include <vector>

namespace engine::core {

inline size_t grownCapacity(size_t needed) { return needed + needed / 16 + 16; }

// Before a push_back: a full v grows by a sixteenth.
template <class T, class A>
void roomForOneMore(std::vector<T, A>& v) {
    if (v.size() == v.capacity()) v.reserve(grownCapacity(v.size() + 1));
}

// Before v.resize(n) for a growing index: room by a sixteenth beyond n.
template <class T, class A>
void roomFor(std::vector<T, A>& v, size_t n) {
    if (n > v.capacity()) v.reserve(grownCapacity(n));
}

}  // namespace engine::core
