#pragma once
// Look changes shared by followers and leaders: the material of every skinned mesh of a
// character, and the crown child that the standings show on the biggest group on screen.

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "game/state/GX_GroupData.h"

namespace game {

namespace crowd {

// Every skinned mesh renderer on the object and its active children gets the material.
void setSkinnedMaterial(engine::core::GameObject& character, const engine::core::Ref<engine::render::Material>& material);

// Each object among the character and its active descendants whose name contains "Crown" is
// deactivated and stored in the record's crownObj (the last one in hierarchy order stays).
void stashCrowns(engine::core::GameObject& character, GX_GroupData& record);

}  // namespace crowd

}  // namespace game
