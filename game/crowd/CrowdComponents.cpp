/*
 * Makes the crowd code known to the engine: component types under the names that scene files use,
 * and the follow system in the ECS world. The two functions do not depend on each other.
 */
#include "game/crowd/CrowdComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ecs/EcsWorld.h"
#include "game/crowd/GX_AllNodes.h"
#include "game/crowd/GX_AnimationController.h"
#include "game/crowd/GX_FollowAgentAuthoring.h"
#include "game/crowd/GX_Follower.h"
#include "game/crowd/GX_Leader.h"
#include "game/crowd/GX_OnScreenLeader.h"
#include "game/crowd/GX_MoveToTargetSystem.h"
#include "game/crowd/GX_ParticleController.h"
#include "game/crowd/GX_PlayerController.h"
#include "game/crowd/GX_TriggerSearch.h"

namespace game {

void registerCrowdComponents() {
    using engine::core::ComponentRegistry;
    // Each string is the key by which scene data refers to the type, so changing one breaks the
    // scenes that use it. A new crowd component needs its own line here before a scene can name
    // it.
    ComponentRegistry::add<GX_AllNodes>("GX_AllNodes");
    ComponentRegistry::add<GX_Follower>("GX_Follower");
    ComponentRegistry::add<GX_FollowAgentAuthoring>("GX_FollowAgentAuthoring");
    ComponentRegistry::add<GX_Leader>("GX_Leader");
    ComponentRegistry::add<GX_OnScreenLeader>("GX_OnScreenLeader");
    ComponentRegistry::add<GX_TriggerSearch>("GX_TriggerSearch");
    ComponentRegistry::add<GX_PlayerController>("GX_PlayerController");
    ComponentRegistry::add<GX_AnimationController>("GX_AnimationController");
    ComponentRegistry::add<GX_ParticleController>("GX_ParticleController");
}

void registerCrowdSystems(engine::ecs::EcsWorld& world) {
    // Asking first makes repeated calls harmless; a second instance would run the follow pass
    // twice.
    if (!world.system<GX_MoveToTargetSystem>()) world.addSystem<GX_MoveToTargetSystem>();
}

}  // namespace game
