#pragma once
// Components live on game objects; behaviours are components with lifecycle callbacks.
// Derive game classes from BehaviourOf<T> (or plain components from ComponentOf<T>): the
// helper gives the deep copy used by instantiation and tells the scene which per-frame
// callbacks T overrides, so objects without an update are never visited per frame.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/JsonFwd.h"
#include "engine/core/Object.h"
#include "engine/core/SlabPool.h"

namespace engine::core {

class GameObject;
class Transform;
class SceneLoader;
class Coroutine;

class Component : public Object {
public:
    Component() = default;
    Component(const Component& other) : Object(other) {}
    ~Component() override = default;

    GameObject& gameObject() const { return *gameObject_; }
    bool attached() const { return gameObject_ != nullptr; }
    Transform& transform() const;
    const std::string& name() const;

    template <class T>
    T* getComponent() const;

    // Deep copy for instantiation; the copy is not attached yet.
    virtual std::unique_ptr<Component> clone() const = 0;
    // Type name used by scene files and messages (the registered name, else the C++ name).
    std::string typeName() const;
    // Reads the fields a scene file sets; called after every object of the scene exists,
    // so references resolve.
    virtual void deserialize(const Json& data, SceneLoader& loader) {}

    virtual bool isBehaviour() const { return false; }

private:
    friend class GameObject;
    friend class Scene;
    friend class Behaviour;
    GameObject* gameObject_ = nullptr;
};

// Bits of the per-frame callbacks a behaviour overrides, and of its contact handlers (the
// physics tells only behaviours that have them).
enum CallbackBits : uint32_t {
    kUpdate = 1u << 0,
    kLateUpdate = 1u << 1,
    kFixedUpdate = 1u << 2,
    kTriggerEnter = 1u << 3,
    kCollisionEnter = 1u << 4,
    kAllCallbacks = kUpdate | kLateUpdate | kFixedUpdate | kTriggerEnter | kCollisionEnter,
};

class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) {}

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Lifecycle. awake once (when the object is first active), onEnable/onDisable on every
    // change of effective activity, start once before the first update.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // Physics and visibility notifications; `other` is the other collider component.
    virtual void onTriggerEnter(Component& other) {}
    virtual void onCollisionEnter(Component& other) {}
    // True while its contact handlers would do nothing with any contact, and certain to stay so
    // through the delivery of the current physics step whatever other handlers do meanwhile.
    // The physics asks across the workers before it delivers a step's contacts and drops those
    // on which every handler of both objects says so: an override must only read.
    virtual bool ignoresContacts() const { return false; }
    virtual void onBecameVisible() {}
    virtual void onBecameInvisible() {}
    virtual void onApplicationFocus(bool focused) {}

    virtual uint32_t callbackMask() const { return kAllCallbacks; }
    bool isBehaviour() const override { return true; }

    // Timed routines owned by this behaviour: they stop when it is destroyed or its object
    // is deactivated.
    void startCoroutine(Coroutine&& routine);
    void stopAllCoroutines();
    // Calls fn after firstDelay seconds, then every period seconds of game time, until this
    // behaviour is destroyed. Each registration is its own schedule.
    void invokeRepeating(std::function<void()> fn, float firstDelay, float period);
    void cancelInvokes();

    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

private:
    friend class Scene;
    friend class GameObject;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;   // onEnable delivered and not yet matched by onDisable
    bool startQueued_ = false;
    // Timed routines this behaviour owns, kept by the scene; stops counting at kManyRoutines
    // (then stopping them always looks). Sits in the bools' padding: no behaviour grows.
    uint16_t routineCount_ = 0;
    int32_t listIndex_[3] = {-1, -1, -1};
    static constexpr uint16_t kManyRoutines = 0xFFFF;
};


template <class T, class Base = Component>
class ComponentOf : public Base {
public:
    using Base::Base;
    // Components of one type come from that type's pool, so the same component of many
    // characters lies side by side.
    static void* operator new(size_t size) { return slabNew<T, false>(size); }
    static void operator delete(void* p, size_t size) { slabDelete<T, false>(p, size); }
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

namespace detail {
template <class T>
constexpr uint32_t callbackMaskOf() {
    uint32_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Behaviour::*)()>) m |= kUpdate;
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Behaviour::*)()>) m |= kLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Behaviour::*)()>) m |= kFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::onTriggerEnter), void (Behaviour::*)(Component&)>) m |= kTriggerEnter;
    if constexpr (!std::is_same_v<decltype(&T::onCollisionEnter), void (Behaviour::*)(Component&)>) m |= kCollisionEnter;
    return m;
}
}  // namespace detail

namespace detail {
// Whether a component's dynamic type is a T, worked out once per dynamic type and then read
// from a small table: component look-ups run for many objects every frame, and dynamic_cast
// walks the class hierarchy comparing type names at each step. Entries are written once
// (0 -> type | verdict) and never change, so any thread may read them.
template <class T>
bool isA(const Component* c) {
    static std::atomic<uintptr_t> memo[64];
    // The dynamic type (through a named reference: GCC 12 takes the static type of `c` when
    // typeid sits directly inside the cast). type_info is aligned, so the low bit is free.
    const std::type_info& dynamicType = typeid(*c);
    const uintptr_t key = reinterpret_cast<uintptr_t>(&dynamicType);
    const size_t start = size_t((key >> 4) * 0x9E3779B97F4A7C15ull >> 58);
    for (size_t n = 0; n < 64; ++n) {
        std::atomic<uintptr_t>& slot = memo[(start + n) & 63];
        const uintptr_t v = slot.load(std::memory_order_relaxed);
        if ((v & ~uintptr_t(1)) == key) return (v & 1) != 0;
        if (v == 0) {
            const bool yes = dynamic_cast<const T*>(c) != nullptr;
            uintptr_t empty = 0;
            slot.compare_exchange_strong(empty, key | uintptr_t(yes), std::memory_order_relaxed);
            return yes;
        }
    }
    return dynamic_cast<const T*>(c) != nullptr;  // more types than the table holds
}

// The component as a T, or nullptr.
template <class T>
T* componentAs(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>) {
        return isA<std::remove_cv_t<T>>(c) ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);  // an interface beside Component
    }
}
}  // namespace detail

template <class T, class Base = Behaviour>
class BehaviourOf : public Base {
public:
    using Base::Base;
    static void* operator new(size_t size) { return slabNew<T, false>(size); }
    static void operator delete(void* p, size_t size) { slabDelete<T, false>(p, size); }
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
    uint32_t callbackMask() const override { return detail::callbackMaskOf<T>(); }
};

}  // namespace engine::core
