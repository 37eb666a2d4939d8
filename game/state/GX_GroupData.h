#pragma once
// One group of the match: its name, material, size, kills, leader, label and flags.
// Records are shared by reference (std::shared_ptr), never copied; index 0 is the player's.

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"

namespace game {

class GX_Indicator;

class GX_GroupData {
public:
    std::string LeaderName;
    engine::core::Ref<engine::render::Material> leaderMaterial;
    int GroupCount = 1;
    int KillCount = 0;
    engine::core::Ref<engine::core::GameObject> groupLeader;
    int groupId = 0;
    engine::core::Ref<GX_Indicator> indicatorInstance;
    bool isDead = false;
    int PhysicsLayerID = 0;
    engine::core::Color groupColor{0, 0, 0, 0};
    bool isLeaderOnScreen = false;
    engine::core::Ref<engine::core::GameObject> crownObj;
};

using GroupRef = std::shared_ptr<GX_GroupData>;

}  // namespace game
