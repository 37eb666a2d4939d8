/*
 * Makes the match manager, the timer and the two instancing components available by name. Each
 * string has to equal the one used in scene files, whatever the class is called.
 */
#include "game/match/MatchComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/match/AnimationInstancingMgr.h"
#include "game/match/AnimationManager.h"
#include "game/match/GX_GameManager.h"
#include "game/match/GX_GameTimer.h"

namespace game {

void registerMatchComponents() {
    using engine::core::ComponentRegistry;
    ComponentRegistry::add<GX_GameManager>("GX_GameManager");
    ComponentRegistry::add<GX_GameTimer>("GX_GameTimer");
    ComponentRegistry::add<AnimationInstancingMgr>("AnimationInstancingMgr");
    ComponentRegistry::add<AnimationManager>("AnimationManager");
}

}  // namespace game
