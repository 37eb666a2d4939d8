/*
 * Ties an ECS entity to the enabled time of a scene object. Enabling creates the entity with a
 * FollowAgent that points at the object's follower, the start step fills in a follower that was
 * added later, and disabling or destroying removes the entity.
 */
#include "game/crowd/GX_FollowAgentAuthoring.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ecs/EcsWorld.h"
#include "game/crowd/FollowAgent.h"
#include "game/crowd/GX_Follower.h"

namespace game {

void GX_FollowAgentAuthoring::onEnable() {
    engine::ecs::Registry& registry = engine::ecs::EcsWorld::current().registry();
    // Keeps one entity per object when this runs again while the earlier one is still registered.
    if (registry.alive(entity_)) return;
    entity_ = registry.create();
    FollowAgent agent;
    agent.followerInstance = getComponent<GX_Follower>();
    registry.add<FollowAgent>(entity_, std::move(agent));
}

void GX_FollowAgentAuthoring::start() {
    // Components added after this one in code are picked up here.
    engine::ecs::EcsWorld* world = engine::core::Engine::instance().system<engine::ecs::EcsWorld>();
    // The record is looked up again through the entity, since the registry owns it.
    FollowAgent* agent = world ? world->registry().get<FollowAgent>(entity_) : nullptr;
    if (agent && !agent->followerInstance) agent->followerInstance = getComponent<GX_Follower>();
    if (!agent || !agent->followerInstance) {
        engine::core::Debug::logWarning("Object \"" + gameObject().name() +
                                        "\" is marked as a follow agent but has no GX_Follower; the crowd will not move it.");
    }
}

void GX_FollowAgentAuthoring::unregister() {
    if (!entity_) return;
    // Without a world there is nothing to leave: the entities went with it.
    if (engine::ecs::EcsWorld* world = engine::core::Engine::instance().system<engine::ecs::EcsWorld>()) {
        world->registry().destroy(entity_);
    }
    // Clearing the handle makes the second call return early when onDestroy follows onDisable.
    entity_ = {};
}

void GX_FollowAgentAuthoring::onDisable() { unregister(); }

void GX_FollowAgentAuthoring::onDestroy() { unregister(); }

}  // namespace game
