#pragma once
// A pedestrian of the crowd. It starts neutral and wanders between nodes; touched by a leader
// or by a member of a group it joins that group (a burst in the group colour at once, the
// group material 0.7 s later) and runs after the leader. As a member it recruits neutral
// followers and takes over members of strictly smaller groups. Movement itself is done once
// per frame for the whole crowd by GX_MoveToTargetSystem; this component holds the data and
// the contact rule.

#include "engine/core/Component.h"
#include "engine/core/Reset.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/Material.h"
#include "game/state/GX_GroupData.h"

namespace game {

class FollowersInView;
class GX_AnimationController;
class GX_ParticleController;

class GX_Follower : public engine::core::BehaviourOf<GX_Follower> {
public:
    engine::core::Ref<engine::nav::NavMeshAgent> thisAgent;
    engine::core::Ref<engine::core::Transform> target;
    engine::core::Ref<engine::core::Transform> thisTrans;
    bool isFollowingLeader = false;

private:
    engine::core::Ref<engine::render::Material> thisMaterial;

public:
    GroupRef data;
    engine::core::Ref<GX_AnimationController> thisAnimator;
    static inline int TotalFollowersCount = 0;
    static inline const bool TotalFollowersCountReset_ = engine::core::registerReset([] { TotalFollowersCount = 0; });
    int walkingSpeed = 4;
    int walkingAccel = 4;
    engine::core::Ref<GX_ParticleController> particle;

private:
    float timeSinceGotLeader = 0;

public:
    float lastSetTime = 0;
    float lastSetTime2 = 0;

    // Heads for a random wander node; with no node to be had the target stays as it was.
    void FindOneNode();
    // Joins the group whose record the caller has just put in `data`.
    void ChangeMaterial();

    GX_Follower() = default;
    GX_Follower(const GX_Follower&) = default;  // a copy is never listed in view: see FollowersInView
    ~GX_Follower() override;

    void start() override;
    void onEnable() override;
    // Keep FollowersInView: what the camera draws of the crowd.
    void onBecameVisible() override;
    void onBecameInvisible() override;
    void onTriggerEnter(engine::core::Component& otherCollider) override;
    void onCollisionEnter(engine::core::Component& otherCollider) override;
    // Neutral, in its join grace, or after the match: it recruits nobody, and a contact can
    // only make it a member just now, which puts it in its grace.
    bool ignoresContacts() const override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

private:
    friend class FollowersInView;
    void onContact(engine::core::GameObject& other);
    int32_t viewSlot_ = -1;  // place in FollowersInView, -1 when not listed
};

}  // namespace game
