#pragma once
// The leader the player steers. It binds itself to the player's group record (index 0),
// switches the player's movement on at the start of a match and off at its end, asks for the
// end-of-match adverts, and applies the player's contact rule: recruit neutral followers,
// take over followers of smaller groups, and end the match when the group is empty and
// another group's follower reaches the leader. No grace period: contacts count at once.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reset.h"
#include "engine/render/Material.h"
#include "game/state/GX_GroupData.h"

namespace game {

class GX_AnimationController;
class GX_PlayerMovement;

class GX_PlayerController : public engine::core::BehaviourOf<GX_PlayerController> {
public:
    engine::core::Ref<GX_AnimationController> thisAnim;
    GroupRef data;
    engine::core::Ref<GX_PlayerMovement> movementScript;
    // LeaderName of the group that ended the player's leader; empty while the player lives.
    static inline std::string killedBy;
    static inline const bool killedByReset_ = engine::core::registerReset([] { killedBy.clear(); });

    void SetUp();
    void startPlayer();
    void stopPlayer();
    void ChangeMaterial(engine::core::Ref<engine::render::Material> material);
    void IsOnScreen(bool onScreen);

    void onEnable() override;
    void start() override;
    void onTriggerEnter(engine::core::Component& otherCollider) override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;
};

}  // namespace game
