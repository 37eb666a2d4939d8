#pragma once
// Registers the crowd's component types for scene files, and its follow system with the ECS.

namespace engine::ecs {
class EcsWorld;
}

namespace game {

void registerCrowdComponents();
// Adds GX_MoveToTargetSystem to the world unless it already runs there.
void registerCrowdSystems(engine::ecs::EcsWorld& world);

}  // namespace game
