#pragma once
// The ECS as an engine system: its systems run once per frame, right after the behaviours'
// update. Entities belong to the loaded scene and are dropped when it unloads; systems stay.

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SystemList.h"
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
        return systems_.add<T>(std::forward<Args>(args)...);
    }
    template <class T>
    T* system() const {
        return systems_.find<T>();
    }
    void runSystems();

    void onAfterUpdate() override { runSystems(); }
    void onSceneUnloading() override { registry_.clear(); }

    // The world of the running engine, created on first use.
    static EcsWorld& current();

private:
    Registry registry_;
    engine::core::SystemList<System> systems_;
};

}  // namespace engine::ecs
