#pragma once
// A computer-controlled group leader. While it is on screen it chases the player's leader
// when its group is bigger and hunts what its scan volume found when it is smaller; its
// contact rule recruits neutral followers, takes over followers of smaller groups and ends
// the leader when its group is empty and a bigger group reaches it. Contacts count only 5 s
// after its set-up.

#include "engine/core/Component.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/state/GX_GroupData.h"

namespace game {

class GX_AnimationController;
class GX_TriggerSearch;

class GX_Leader : public engine::core::BehaviourOf<GX_Leader> {
public:
    int followingSpeed = 0;
    int followingAccel = 0;
    engine::core::Ref<GX_TriggerSearch> scanTrigger;

private:
    engine::core::Ref<engine::nav::NavMeshAgent> thisAgent;

public:
    engine::core::Ref<GX_AnimationController> gxAnimationController;
    GroupRef data;

    // Gives every skinned mesh the group material and takes the group colour from it.
    void ChangeMaterial();

    void start() override;
    void fixedUpdate() override;
    void onTriggerEnter(engine::core::Component& otherCollider) override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

private:
    void eliminate();
    float TimeStarted = 0;
};

}  // namespace game
