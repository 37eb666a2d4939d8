#include "game/menu/GX_Menu.h"

#include "engine/core/Log.h"
#include "game/match/GX_GameManager.h"
#include "game/menu/GX_PlayerMaterialChanger.h"

namespace game {

void GX_Menu::awake() {
    instance = this;
    wireButtons();
}

bool GX_Menu::canPlay() {
    // A match that runs (or has ended) is never started again from this menu.
    if (GX_GameManager::isGameStarted || GX_GameManager::isGameEnded) return false;
    if (manager()) return true;
    engine::core::Debug::logWarning("GX_Menu cannot start the match: the scene has no GX_GameManager.");
    return false;
}

void GX_Menu::afterPanelsSwitched() {
    if (GX_GameManager* gm = manager()) gm->StartGame();
}

void GX_Menu::stepSkin(GX_PlayerMaterialChanger& chooser, int step) { chooser.currentIndex += step; }

}  // namespace game
