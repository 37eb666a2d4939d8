#pragma once
// Identity of every engine object (game objects, components, assets) and the weak handle
// `Ref<T>` that game code uses to hold other objects. A Ref reads as empty once its target
// is destroyed, so "missing" tests are honest and nothing dangles.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine::core {

class Object {
public:
    Object();
    Object(const Object&);             // a copy is a new object with its own identity
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    // Unique per process, increasing in creation order. Kept in the registry beside the slot
    // (rarely asked, so every object is 8 bytes smaller).
    uint64_t instanceId() const { return ids_[slot_]; }
    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }

    // Live object for a (slot, generation) pair, or nullptr once it is gone. Inline: every Ref
    // read comes through here.
    static Object* lookup(uint32_t slot, uint32_t generation) {
        if (slot >= slotCount_ || slots_[slot].generation != generation) return nullptr;
        return slots_[slot].object;
    }

private:
    friend struct ObjectRegistry;
    struct RegistrySlot {
        Object* object;
        uint32_t generation;
    };
    // The slot table, owned by Object.cpp's registry; a view of it kept here for lookup.
    static inline const RegistrySlot* slots_ = nullptr;
    static inline uint32_t slotCount_ = 0;
    static inline const uint64_t* ids_ = nullptr;  // the instance id of each slot's object

    void registerSelf();
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

// Untyped part of a weak handle; generation 0 means empty.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const Object* o) {
        if (o) {
            slot_ = o->slot();
            generation_ = o->generation();
        }
    }
    RefBase(const RefBase& other);
    RefBase& operator=(const RefBase& other) = default;

    Object* object() const { return generation_ ? Object::lookup(slot_, generation_) : nullptr; }
    bool isSet() const { return generation_ != 0; }  // was set, even if the target is gone
    void reset() { slot_ = generation_ = 0; }
    void retarget(const Object* o);

    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

// Records every Ref copied while a template is being cloned, so references into the template
// can be redirected to the clone afterwards (see Scene::instantiate).
class CloneSession {
public:
    friend class RefBase;
    CloneSession();
    ~CloneSession();
    CloneSession(const CloneSession&) = delete;
    CloneSession& operator=(const CloneSession&) = delete;
    static CloneSession* current() { return current_; }
    void track(RefBase* r) { refs_.push_back(r); }
    const std::vector<RefBase*>& refs() const { return refs_; }

private:
    std::vector<RefBase*> refs_;
    CloneSession* previous_;
    static inline CloneSession* current_ = nullptr;
};

inline RefBase::RefBase(const RefBase& other) : slot_(other.slot_), generation_(other.generation_) {
    if (CloneSession::current_ && generation_) CloneSession::current_->track(this);
}

template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* p) : RefBase(p) {}
    Ref(const T& p) : RefBase(&p) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : RefBase(static_cast<const RefBase&>(other)) {}

    T* get() const { return static_cast<T*>(object()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    // Same object, or both empty (a destroyed target counts as empty).
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
};

}  // namespace engine::core
