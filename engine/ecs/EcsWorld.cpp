/*
 * Runs the systems in list order on one shared registry, and finds or creates the engine's world.
 */
#include "engine/ecs/EcsWorld.h"

namespace engine::ecs {

void EcsWorld::runSystems() {
    for (auto& s : systems_) s->onUpdate(registry_);
}

EcsWorld& EcsWorld::current() {
    auto& engine = engine::core::Engine::instance();
    if (auto* w = engine.system<EcsWorld>()) return *w;
    return engine.addSystem<EcsWorld>();
}

}  // namespace engine::ecs
