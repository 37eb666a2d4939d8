#include "game/crowd/GX_MoveToTargetSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Parallel.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavSystem.h"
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
[[gnu::always_inline]] inline Transform* ownTransformOf(FollowAgent& a, GX_Follower& f) {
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

}  // namespace

float GX_MoveToTargetSystem::followSpeed(float distance) { return ExtensionMethods::Remap(distance, 0, 20, 2, 16); }

namespace {

struct FrameInputs {
    bool ended;
    float now;
    float dt;
    GX_AllNodes* nodes;
    const engine::nav::NavSystem* nav;
    uint32_t motionChanges;  // NavMeshAgent::motionChanges() as the pass starts
    uint32_t stateChanges;   // GX_AnimationController::stateChanges() as the pass starts
};

// Whether the record knows the follower's agent to be at this speed and acceleration: this
// system left it so and no one has set any agent's since. An agent that is gone takes no
// setting either, so that is known as well.
bool knownPace(const FollowAgent& a, const GX_Follower& f, const FrameInputs& in, float speed, float acceleration) {
    const engine::core::RefBase& ref = f.thisAgent;
    return a.motionChangesSeen == in.motionChanges && ref.slot_ == a.agentSlot && ref.generation_ == a.agentGeneration &&
           a.agentSpeed == speed && a.agentAcceleration == acceleration;
}

void rememberPace(FollowAgent& a, const GX_Follower& f, const FrameInputs& in, float speed, float acceleration) {
    a.agentSlot = f.thisAgent.slot_;
    a.agentGeneration = f.thisAgent.generation_;
    a.agentSpeed = speed;
    a.agentAcceleration = acceleration;
    a.motionChangesSeen = in.motionChanges;
}

void forgetPace(FollowAgent& a) { a.motionChangesSeen = 0; }

// Sets the follower's animation state, reaching its controller only when the record does not
// know it to be in that state already.
[[gnu::always_inline]] inline void setAnimState(FollowAgent& a, const GX_Follower& f, int state, const FrameInputs& in) {
    const engine::core::Ref<GX_AnimationController>& ref = f.thisAnimator;
    if (a.stateChangesSeen == in.stateChanges && ref.slot_ == a.animSlot && ref.generation_ == a.animGeneration &&
        a.animState == state)
        return;
    if (GX_AnimationController* anim = ref.get()) anim->setTrackedAnimState(state);
    a.animSlot = ref.slot_;
    a.animGeneration = ref.generation_;
    a.animState = state;
    a.stateChangesSeen = in.stateChanges;
}

// A goal whose world pose can be read from several threads at once: reading it builds no
// cached matrix of an ancestor.
bool readableInParallel(const Transform* t) { return t && t->worldQueriesOnlyRead(); }

// The goal's world position from the record while the follower names the same goal and
// neither the goal nor its parent (a root) changed since it was read: the value position()
// gives. A goal deeper in a hierarchy is read every time.
bool cachedGoalPosition(const FollowAgent& a, const engine::core::Ref<Transform>& ref, const Transform& goal, Vec3& out) {
    if (a.goalGeneration == 0 || ref.slot_ != a.goalSlot || ref.generation_ != a.goalGeneration ||
        goal.changeStamp() != a.goalStamp)
        return false;
    const Transform* p = goal.parent();
    if (p && (p->parent() || p->changeStamp() != a.goalParentStamp)) return false;
    out = a.goalPosition;
    return true;
}

Vec3 goalPosition(FollowAgent& a, const engine::core::Ref<Transform>& ref, const Transform& goal) {
    Vec3 pos;
    if (cachedGoalPosition(a, ref, goal, pos)) return pos;
    pos = goal.position();
    a.goalSlot = ref.slot_;
    a.goalGeneration = ref.generation_;
    a.goalStamp = goal.changeStamp();
    a.goalParentStamp = goal.parent() ? goal.parent()->changeStamp() : 0;
    a.goalPosition = pos;
    return pos;
}

// A member's speed closes the gap to its leader; one whose way there is lost and stale
// stands nearly still.
void paceAfterLeader(NavMeshAgent& agent, float distance) {
    const float v = (agent.hasPath() || !agent.isPathStale()) ? GX_MoveToTargetSystem::followSpeed(distance)
                                                            : GX_MoveToTargetSystem::kStalledSpeed;
    agent.setMotion(v, v);
}

// A member turns as its leader faces and runs; the crowd does not turn it.
void turnAfterLeader(FollowAgent& a, GX_Follower& f, NavMeshAgent* agent, Transform* goal, Transform* self,
                     const FrameInputs& in) {
    setAnimState(a, f, kRunState, in);
    if (agent) agent->setUpdateRotation(false);
    f.lastSetTime = in.now;
    if (goal && self) self->setRotation(engine::core::math::nlerp(self->rotation(), goal->rotation(), in.dt));
}

// A follower with a leader runs at a speed that closes the gap and turns as the leader faces.
void runAfterLeader(FollowAgent& a, GX_Follower& f, NavMeshAgent* agent, Transform* goal, Transform* self,
                    const FrameInputs& in) {
    setAnimState(a, f, kRunState, in);
    if (agent) {
        if (goal && self) paceAfterLeader(*agent, engine::core::math::distance(self->position(), goal->position()));
        agent->setUpdateRotation(false);
    }
    f.lastSetTime = in.now;
    if (goal && self) self->setRotation(engine::core::math::nlerp(self->rotation(), goal->rotation(), in.dt));
}

using Deferred = GX_MoveToTargetSystem::Deferred;
using DestinationMark = engine::nav::NavWorld::DestinationMark;

// What the pass over the workers left for the in-order pass, per follower.
enum : uint8_t {
    kDone = 0,
    kInOrder = 1,  // the whole step, in crowd order
    kFile = 2,     // the filing of the path request it marked
};

// The frame's work for one follower when it needs nothing shared: no wander node drawn from the
// game's random sequence, its own transform a root, its goal readable in parallel and its agent
// in step with the crowd. A path request that is due is marked on the agent here and filed by
// the in-order pass, in crowd order (the order requests are served in). kInOrder, with nothing
// changed, when the whole step must wait for that pass.
uint8_t stepAlone(FollowAgent& a, const FrameInputs& in, DestinationMark& mark) {
    GX_Follower* f = a.followerInstance.get();
    if (!f) return kDone;
    Transform* self = ownTransformOf(a, *f);
    if (self && self->parent()) return kInOrder;
    Transform* goal = f->target.get();
    const bool following = f->isFollowingLeader && !in.ended;
    bool requestDue = false;
    if (following) {
        if (goal && !readableInParallel(goal)) return kInOrder;
        requestDue = goal && in.now - f->lastSetTime2 > GX_MoveToTargetSystem::kFollowRequestInterval;
    } else {
        if (!goal) return kInOrder;
        Vec3 goalAt;
        if (!cachedGoalPosition(a, f->target, *goal, goalAt)) {
            if (!readableInParallel(goal)) return kInOrder;
            goalAt = goalPosition(a, f->target, *goal);
        }
        if (self && engine::core::math::distance(self->position(), goalAt) < GX_MoveToTargetSystem::kNodeReached)
            return kInOrder;
        requestDue = in.now - f->lastSetTime > GX_MoveToTargetSystem::kWanderRequestInterval;
    }

    // An agent moved by hand since the crowd wrote it is warped (and may ask for a path) the
    // first time it is reached: that waits for the in-order pass too. A wanderer already at
    // its walking pace makes no call on its agent this frame, so it reaches nothing; where
    // the record knows that pace, it does not even read the agent.
    const float walkSpeed = static_cast<float>(f->walkingSpeed);
    const float walkAccel = static_cast<float>(f->walkingAccel);
    NavMeshAgent* agent = nullptr;
    bool reachesAgent = false;
    const bool paceKnown = !following && !requestDue && knownPace(a, *f, in, walkSpeed, walkAccel);
    if (!paceKnown) {
        agent = f->thisAgent.get();
        reachesAgent =
            agent && (following || requestDue || agent->speed() != walkSpeed || agent->acceleration() != walkAccel);
    }
    if (reachesAgent && in.nav && !in.nav->inStep(*agent)) return kInOrder;

    if (in.ended) f->isFollowingLeader = false;
    if (following) {
        forgetPace(a);  // a member's pace changes with the distance
        if (requestDue) {
            turnAfterLeader(a, *f, agent, goal, self, in);
            f->lastSetTime2 = in.now;
            if (!agent) return kDone;
            mark = agent->markDestination(goal->position());
            // A request leaves whether the agent has a path (and whether that is stale) as it
            // was, so this is the pace it gets once the request is filed.
            if (self) paceAfterLeader(*agent, engine::core::math::distance(self->position(), goal->position()));
            return kFile;
        }
        runAfterLeader(a, *f, agent, goal, self, in);
        return kDone;
    }
    setAnimState(a, *f, kWalkState, in);
    if (requestDue) {
        f->lastSetTime = in.now;
        if (!agent) return kDone;
        mark = agent->markDestination(a.goalPosition);  // the node's position, read this frame
        agent->setMotion(walkSpeed, walkAccel);
        rememberPace(a, *f, in, walkSpeed, walkAccel);
        return kFile;
    }
    if (reachesAgent) agent->setMotion(walkSpeed, walkAccel);
    if (!paceKnown) rememberPace(a, *f, in, walkSpeed, walkAccel);  // the record is left clean when it knew
    return kDone;
}

// The whole frame's work for one follower, in crowd order.
void step(FollowAgent& a, const FrameInputs& in) {
    GX_Follower* f = a.followerInstance.get();
    if (!f) return;
    if (in.ended) f->isFollowingLeader = false;

    forgetPace(a);
    Transform* self = ownTransformOf(a, *f);
    NavMeshAgent* agent = f->thisAgent.get();
    Transform* goal = f->target.get();
    const float now = in.now;
    GX_AllNodes* nodes = in.nodes;

    if (f->isFollowingLeader) {
        // A leader that no longer exists gets no path request; the follower keeps its last
        // path until a contact gives it a new group.
        if (goal && now - f->lastSetTime2 > GX_MoveToTargetSystem::kFollowRequestInterval) {
            if (agent) agent->setDestination(goal->position());
            f->lastSetTime2 = now;
        }
        runAfterLeader(a, *f, agent, goal, self, in);
        return;
    }

    if (!goal) {
        // Also a node or leader that no longer exists; with no nodes at all it stays put.
        goal = nodes ? nodes->getOneRandomNode() : nullptr;
        if (goal) f->target = goal;
    }
    if (goal && self && engine::core::math::distance(self->position(), goalPosition(a, f->target, *goal)) < GX_MoveToTargetSystem::kNodeReached) {
        if (Transform* next = nodes ? nodes->getOneRandomNode() : nullptr) {
            goal = next;
            f->target = next;
        }
    }
    setAnimState(a, *f, kWalkState, in);
    if (goal && now - f->lastSetTime > GX_MoveToTargetSystem::kWanderRequestInterval) {
        if (agent) agent->setDestination(goal->position());
        f->lastSetTime = now;
    }
    if (agent) agent->setMotion(static_cast<float>(f->walkingSpeed), static_cast<float>(f->walkingAccel));
}

}  // namespace

void GX_MoveToTargetSystem::onUpdate(engine::ecs::Registry& registry) {
    engine::ecs::Pool<FollowAgent>& pool = registry.pool<FollowAgent>();
    FollowAgent* agents = pool.data();
    const uint32_t count = static_cast<uint32_t>(pool.size());
    if (count == 0) return;

    const FrameInputs in{MatchState::isGameEnded, engine::core::Time::timeSinceLevelLoad(),
                         engine::core::Time::deltaTime(), GX_AllNodes::Instance.get(),
                         engine::nav::NavSystem::current(), NavMeshAgent::motionChanges(),
                         GX_AnimationController::stateChanges()};
    // Most followers only steer toward a goal they already have: that part runs split across
    // the workers, blocks of followers at a time. The few that draw a wander node, and the
    // filing of the path requests the workers marked, run after it one by one in crowd order,
    // so the game's random sequence and the order of path requests are the same on any number
    // of threads (and no follower reads what another one writes).
    constexpr uint32_t kBlock = 512;
    const uint32_t blocks = (count + kBlock - 1) / kBlock;
    if (deferred_.size() < blocks) deferred_.resize(blocks);
    NavMeshAgent::beginRequests();
    engine::core::Parallel::forRange(blocks, 1, [&](uint32_t bb, uint32_t be) {
        for (uint32_t k = bb; k < be; ++k) {
            std::vector<Deferred>& out = deferred_[k].left;
            out.clear();
            const uint32_t end = std::min(count, (k + 1) * kBlock);
            for (uint32_t i = k * kBlock; i < end; ++i) {
                DestinationMark mark;
                const uint8_t left = stepAlone(agents[i], in, mark);
                if (left != kDone) out.push_back(Deferred{i, uint8_t(left == kInOrder), mark});
            }
        }
    });
    for (uint32_t k = 0; k < blocks; ++k) {
        for (const Deferred& d : deferred_[k].left) {
            if (d.inOrder)
                step(agents[d.index], in);
            else
                NavMeshAgent::fileRequest(d.mark);
        }
    }
}

}  // namespace game
