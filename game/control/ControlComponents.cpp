/*
 * Ties the control and camera component classes to the names the ComponentRegistry knows them by,
 * in one call.
 */
#include "game/control/ControlComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/control/GX_CamFollower.h"
#include "game/control/GX_PlayerMovement.h"
#include "game/control/GX_Remap.h"
#include "game/control/GX_RotateCharacter.h"
#include "game/control/GX_SimpleRotate.h"
#include "game/control/GX_KeyboardSteering.h"
#include "game/control/GX_TouchRotateSingle.h"

namespace game {

void registerControlComponents() {
    using engine::core::ComponentRegistry;
    // Each string is spelt like its class, but the two are independent: renaming a class leaves
    // the registered name alone, while changing the string changes the name scene files must use.
    ComponentRegistry::add<GX_PlayerMovement>("GX_PlayerMovement");
    ComponentRegistry::add<GX_RotateCharacter>("GX_RotateCharacter");
    ComponentRegistry::add<GX_TouchRotateSingle>("GX_TouchRotateSingle");
    ComponentRegistry::add<GX_KeyboardSteering>("GX_KeyboardSteering");
    ComponentRegistry::add<GX_CamFollower>("GX_CamFollower");
    ComponentRegistry::add<GX_Remap>("GX_Remap");
    ComponentRegistry::add<GX_SimpleRotate>("GX_SimpleRotate");
}

}  // namespace game
