/*
 * Sums wall time and call counts per named phase in one process-wide table guarded by a mutex.
 * id() turns a name into an index, add() accumulates under it, and entries() hands back the
 * totals.
 */
#include "engine/core/FrameProfile.h"

#include <mutex>

namespace engine::core {

namespace {
struct Table {
    std::mutex mutex;
    std::vector<FrameProfile::Entry> entries;
};
Table& table() {
    static Table t;
    return t;
}
}  // namespace

void FrameProfile::setEnabled(bool on) { enabled_ = on; }

void FrameProfile::clear() {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Entries are zeroed, not erased, because ids are indexes into this vector and callers keep
    // them.
    for (Entry& e : t.entries) {
        e.seconds = 0;
        e.parallel = 0;
        e.calls = 0;
    }
}

std::vector<FrameProfile::Entry> FrameProfile::entries() {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Copied while the lock is held, so later add() calls do not change the caller's list.
    return t.entries;
}

int FrameProfile::id(const std::string& name) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (size_t i = 0; i < t.entries.size(); ++i) {
        if (t.entries[i].name == name) return static_cast<int>(i);
    }
    t.entries.push_back(Entry{name, 0, 0});
    return static_cast<int>(t.entries.size() - 1);
}

void FrameProfile::add(int id, double seconds, double parallel) {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (id < 0 || static_cast<size_t>(id) >= t.entries.size()) return;
    t.entries[id].seconds += seconds;
    t.entries[id].parallel += parallel;
    ++t.entries[id].calls;
}

}  // namespace engine::core
