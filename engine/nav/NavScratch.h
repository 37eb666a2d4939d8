// Sizing of the crowd's per-agent buffers. A buffer that must grow gets a sixteenth of room more
// than asked for (enough for the agents that come between two steps), not the doubling a
// vector would give itself; one left far larger than the crowd (agents gone) is cut back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace engine::nav {

inline size_t roomFor(size_t n) { return n + n / 16 + 16; }

// Resizes v to n, keeping its first min(size, n) values.
template <class T>
void fitTo(std::vector<T>& v, size_t n) {
    if (v.capacity() < n || v.capacity() > 2 * roomFor(n)) {
        std::vector<T> fresh;
        fresh.reserve(roomFor(n));
        fresh.assign(v.begin(), v.begin() + std::ptrdiff_t(std::min(v.size(), n)));
        v.swap(fresh);
    }
    v.resize(n);
}

// Before a push_back: a full v grows by a sixteenth.
template <class T>
void makeRoom(std::vector<T>& v) {
    if (v.size() == v.capacity()) v.reserve(roomFor(v.size() + 1));
}

// Frees v's buffer (assigning {} would keep it).
template <class T>
void release(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

}  // namespace engine::nav
