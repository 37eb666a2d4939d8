#pragma once
// The ECS as an engine system: its systems run once per frame, right after the behaviours'
// update. Entities belong to the loaded scene and are dropped when it unloads; systems stay.

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ecs/Registry.h"

namespace engine::ecs {

class System {
public:
    virtual ~System() = default;
    virtual void onUpdate(Registry& registry) = 0;
};

class EcsWorld final : public engine::core::EngineSystem {
public:
    Registry& registry() { return registry_; }

    template <class T, class... Args>
    T& addSystem(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *s;
        systems_.push_back(std::move(s));
        return ref;
    }
    template <class T>
    T* system() const {
        for (const auto& s : systems_) {
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        }
        return nullptr;
    }
    void runSystems();

    void onAfterUpdate() override { runSystems(); }
    void onSceneUnloading() override { registry_.clear(); }

    // The world of the running engine, created on first use.
    static EcsWorld& current();

private:
    Registry registry_;
    std::vector<std::unique_ptr<System>> systems_;
};

}  // namespace engine::ecs
