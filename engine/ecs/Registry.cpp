/*
 * Hands out entity ids from a free list and retires them by raising the index's generation, so old
 * handles stop matching.
 */
#include "engine/ecs/Registry.h"

namespace engine::ecs {

Entity Registry::create() {
    if (!free_.empty()) {
        uint32_t i = free_.back();
        free_.pop_back();
        return Entity{i, generations_[i]};
    }
    engine::core::roomForOneMore(generations_);
    generations_.push_back(1);
    return Entity{static_cast<uint32_t>(generations_.size() - 1), 1};
}

void Registry::destroy(Entity e) {
    if (!alive(e)) return;
    for (auto& [type, p] : pools_) p->remove(e);
    uint32_t next = generations_[e.index] + 1;
    // Generation 0 means no entity, so a counter that wraps past UINT32_MAX restarts at 1.
    generations_[e.index] = next == 0 ? 1 : next;
    free_.push_back(e.index);
}

void Registry::clear() {
    for (auto& [type, p] : pools_) p->clear();
    // Bump every generation so handles from before the clear read as dead.
    free_.clear();
    for (uint32_t i = 0; i < generations_.size(); ++i) {
        uint32_t next = generations_[i] + 1;
        generations_[i] = next == 0 ? 1 : next;
        // Pushed from highest to lowest, so create() pops index 0 first.
        free_.push_back(static_cast<uint32_t>(generations_.size() - 1 - i));
    }
}

}  // namespace engine::ecs
