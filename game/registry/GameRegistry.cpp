#include "game/registry/GameRegistry.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ecs/EcsWorld.h"
#include "game/crowd/GX_AllNodes.h"

namespace game {

using engine::core::ComponentRegistry;

void registerComponents() {
    ComponentRegistry::add<GX_AllNodes>("GX_AllNodes");
}

void installEngineSystems(engine::core::Engine& engine, int screenWidth, int screenHeight) {
    engine.addSystem<engine::ecs::EcsWorld>();
}

std::unique_ptr<AutoplayBot> makeAutoplayBot() { return nullptr; }

void fillSummary(engine::core::Json& summary) {
    if (GX_AllNodes* nodes = GX_AllNodes::Instance.get()) summary["wander_nodes"] = nodes->Nodes.size();
}

}  // namespace game
