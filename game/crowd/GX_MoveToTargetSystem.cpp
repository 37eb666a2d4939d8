#include "game/crowd/GX_MoveToTargetSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/crowd/FollowAgent.h"
#include "game/crowd/GX_AllNodes.h"
#include "game/crowd/GX_AnimationController.h"
#include "game/crowd/GX_Follower.h"
#include "game/state/ExtensionMethods.h"
#include "game/state/MatchState.h"

namespace game {

using engine::core::Transform;
using engine::core::Vec3;
using engine::nav::NavMeshAgent;

namespace {

constexpr int kWalkState = 1;
constexpr int kRunState = 2;

// The follower's own transform, from the record's cache while the follower still names it.
Transform* ownTransformOf(FollowAgent& a, GX_Follower& f) {
    const engine::core::Ref<Transform>& ref = f.thisTrans;
    if (a.ownTransform && ref.slot_ == a.ownTransformSlot && ref.generation_ == a.ownTransformGeneration) {
        return a.ownTransform;  // the follower is alive, so is its object's transform
    }
    Transform* t = ref.get();
    if (t == &f.transform()) {
        a.ownTransform = t;
        a.ownTransformSlot = ref.slot_;
        a.ownTransformGeneration = ref.generation_;
    } else {
        a.ownTransform = nullptr;  // set elsewhere (or not yet): read through the Ref each frame
    }
    return t;
}

void setMotion(NavMeshAgent& agent, float speed, float acceleration) {
    if (agent.speed() != speed) agent.setSpeed(speed);
    if (agent.acceleration() != acceleration) agent.setAcceleration(acceleration);
}

}  // namespace

float GX_MoveToTargetSystem::followSpeed(float distance) { return ExtensionMethods::Remap(distance, 0, 20, 2, 16); }

void GX_MoveToTargetSystem::onUpdate(engine::ecs::Registry& registry) {
    engine::ecs::Pool<FollowAgent>& pool = registry.pool<FollowAgent>();
    FollowAgent* agents = pool.data();
    const size_t count = pool.size();
    if (count == 0) return;

    const bool ended = MatchState::isGameEnded;
    const float now = engine::core::Time::timeSinceLevelLoad();
    const float dt = engine::core::Time::deltaTime();
    GX_AllNodes* nodes = GX_AllNodes::Instance.get();

    for (size_t i = 0; i < count; ++i) {
        FollowAgent& a = agents[i];
        GX_Follower* f = a.followerInstance.get();
        if (!f) continue;
        if (ended) f->isFollowingLeader = false;

        Transform* self = ownTransformOf(a, *f);
        NavMeshAgent* agent = f->thisAgent.get();
        GX_AnimationController* anim = f->thisAnimator.get();
        Transform* goal = f->target.get();

        if (f->isFollowingLeader) {
            // A leader that no longer exists gets no path request; the follower keeps its last
            // path until a contact gives it a new group.
            if (goal && now - f->lastSetTime2 > kFollowRequestInterval) {
                if (agent) agent->setDestination(goal->position());
                f->lastSetTime2 = now;
            }
            if (anim) anim->currentAnimState = kRunState;
            if (agent) {
                if (goal && self) {
                    const float d = engine::core::math::distance(self->position(), goal->position());
                    const float v = (agent->hasPath() || !agent->isPathStale()) ? followSpeed(d) : kStalledSpeed;
                    setMotion(*agent, v, v);
                }
                agent->setUpdateRotation(false);
            }
            f->lastSetTime = now;
            if (goal && self) self->setRotation(engine::core::math::nlerp(self->rotation(), goal->rotation(), dt));
            continue;
        }

        if (!goal) {
            // Also a node or leader that no longer exists; with no nodes at all it stays put.
            goal = nodes ? nodes->getOneRandomNode() : nullptr;
            if (goal) f->target = goal;
        }
        if (goal && self && engine::core::math::distance(self->position(), goal->position()) < kNodeReached) {
            if (Transform* next = nodes ? nodes->getOneRandomNode() : nullptr) {
                goal = next;
                f->target = next;
            }
        }
        if (anim) anim->currentAnimState = kWalkState;
        if (goal && now - f->lastSetTime > kWanderRequestInterval) {
            if (agent) agent->setDestination(goal->position());
            f->lastSetTime = now;
        }
        if (agent) setMotion(*agent, static_cast<float>(f->walkingSpeed), static_cast<float>(f->walkingAccel));
    }
}

}  // namespace game
