/*
 * Ties entity ids to components through one pool per type, made the first time that type is asked
 * for. Registry::get() first compares the handle's generation with the current one; the pool then
 * compares it with the entity stored beside the component. Destroying an entity removes it from
 * the pools before its index can be reused.
 */
#pragma once
// A small entity-component store: entities are (index, generation) ids; each component type
// lives in its own sparse set with a dense, contiguous array, so a system walks components
// without indirection or allocation.

#include <cstdint>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Growth.h"

namespace engine::ecs {

struct Entity {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0: no entity
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(Entity, Entity) = default;
};

class PoolBase {
public:
    virtual ~PoolBase() = default;
    virtual void remove(Entity e) = 0;
    virtual void clear() = 0;
};

template <class T>
class Pool final : public PoolBase {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // Adding to an entity that already has a T replaces the value in place. The reference lasts
    // only until the pool next grows or removes, since both can move components.
    T& add(Entity e, T value) {
        if (e.index >= sparse_.size()) {
            engine::core::roomFor(sparse_, e.index + 1);
            sparse_.resize(e.index + 1, kNone);
        }
        uint32_t& slot = sparse_[e.index];
        if (slot != kNone) {
            dense_[slot] = std::move(value);
            entities_[slot] = e;
            return dense_[slot];
        }
        slot = static_cast<uint32_t>(dense_.size());
        engine::core::roomForOneMore(dense_);
        engine::core::roomForOneMore(entities_);
        dense_.push_back(std::move(value));
        entities_.push_back(e);
        return dense_.back();
    }
    T* get(Entity e) {
        if (e.index >= sparse_.size()) return nullptr;
        uint32_t slot = sparse_[e.index];
        // The stored entity is compared whole, so a handle with the right index but an old
        // generation finds nothing.
        if (slot == kNone || !(entities_[slot] == e)) return nullptr;
        return &dense_[slot];
    }
    void remove(Entity e) override {
        if (!get(e)) return;
        uint32_t slot = sparse_[e.index];
        uint32_t last = static_cast<uint32_t>(dense_.size() - 1);
        // The last component fills the gap to keep the array dense: removing slot 1 of 4 moves
        // slot 3 into slot 1 and points its owner's sparse entry at 1. Dense order therefore
        // changes on removal.
        if (slot != last) {
            dense_[slot] = std::move(dense_[last]);
            entities_[slot] = entities_[last];
            sparse_[entities_[slot].index] = slot;
        }
        dense_.pop_back();
        entities_.pop_back();
        sparse_[e.index] = kNone;
    }
    void clear() override {
        dense_.clear();
        entities_.clear();
        sparse_.clear();
    }
    size_t size() const { return dense_.size(); }
    T* data() { return dense_.data(); }
    const std::vector<Entity>& entities() const { return entities_; }

private:
    std::vector<T> dense_;
    std::vector<Entity> entities_;
    std::vector<uint32_t> sparse_;
};

class Registry {
public:
    Entity create();
    void destroy(Entity e);
    bool alive(Entity e) const {
        return e.generation != 0 && e.index < generations_.size() && generations_[e.index] == e.generation;
    }
    // An index that has been handed out is either alive or in the free list.
    size_t aliveCount() const { return generations_.size() - free_.size(); }
    void clear();

    template <class T>
    T& add(Entity e, T value = {}) {
        return pool<T>().add(e, std::move(value));
    }
    template <class T>
    T* get(Entity e) {
        return alive(e) ? pool<T>().get(e) : nullptr;
    }
    template <class T>
    void remove(Entity e) {
        pool<T>().remove(e);
    }
    template <class T>
    Pool<T>& pool() {
        auto& p = pools_[std::type_index(typeid(T))];
        if (!p) p = std::make_unique<Pool<T>>();
        // The map key is T's own type id, so the pool found under it is a Pool<T>. Pools sit
        // behind unique_ptr, so a rehash of the map leaves their addresses unchanged.
        return static_cast<Pool<T>&>(*p);
    }
    // Calls fn(Entity, T&) for every entity carrying T, in dense order. fn must not add or
    // remove T components.
    template <class T, class Fn>
    void each(Fn&& fn) {
        Pool<T>& p = pool<T>();
        // The pointer and count are read once up front, so growth during the walk would leave d
        // dangling.
        T* d = p.data();
        const auto& ents = p.entities();
        for (size_t i = 0, n = p.size(); i < n; ++i) fn(ents[i], d[i]);
    }

private:
    std::vector<uint32_t> generations_;
    std::vector<uint32_t> free_;
    std::unordered_map<std::type_index, std::unique_ptr<PoolBase>> pools_;
};

}  // namespace engine::ecs
