/*
 * Ties each component class to the type name by which scene files ask for it; changing a string
 * here breaks the scenes that use the old name.
 */
#include "game/menu/MenuComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/menu/GX_Menu.h"
#include "game/menu/GX_PauseMenu.h"
#include "game/menu/GX_PlayerMaterialChanger.h"
#include "game/menu/menu.h"

namespace game {

void registerMenuComponents() {
    using engine::core::ComponentRegistry;
    ComponentRegistry::add<GX_Menu>("GX_Menu");
    ComponentRegistry::add<GX_PauseMenu>("GX_PauseMenu");
    ComponentRegistry::add<menu>("menu");
    ComponentRegistry::add<GX_PlayerMaterialChanger>("GX_PlayerMaterialChanger");
}

}  // namespace game
