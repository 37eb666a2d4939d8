/*
 * Ties each match screen class to the type name it is registered under. The names are plain
 * strings, so renaming a class does not change them, and a new screen needs its own line here.
 */
#include "game/screens/ScreensComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/screens/GX_InGame.h"
#include "game/screens/GX_KilledBy.h"
#include "game/screens/GX_RankingUi.h"
#include "game/screens/GX_TimeOut.h"
#include "game/screens/GX_UIManager.h"

namespace game {

void registerScreensComponents() {
    using engine::core::ComponentRegistry;
    ComponentRegistry::add<GX_UIManager>("GX_UIManager");
    ComponentRegistry::add<GX_InGame>("GX_InGame");
    ComponentRegistry::add<GX_RankingUi>("GX_RankingUi");
    ComponentRegistry::add<GX_TimeOut>("GX_TimeOut");
    ComponentRegistry::add<GX_KilledBy>("GX_KilledBy");
}

}  // namespace game
