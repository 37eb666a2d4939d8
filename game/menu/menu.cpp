/*
 * Makes the play button load another scene, by filling in the steps that the shared menu calls
 * around its panel switch.
 */
#include "game/menu/menu.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/menu/GX_PlayerMaterialChanger.h"

namespace game {

void menu::awake() {
    instance = this;
    wireButtons();
}

bool menu::canPlay() {
    // Index 1 exists only with two or more scenes: a list of size 1 fails, size 2 passes.
    if (engine::core::Engine::instance().buildList().size() > static_cast<size_t>(kPlaySceneIndex)) return true;
    engine::core::Debug::logWarning("menu cannot start the match: the scene list has no scene at build index " +
                                    std::to_string(kPlaySceneIndex) + ".");
    return false;
}

void menu::afterPanelsSwitched() { engine::core::SceneManager::loadScene(kPlaySceneIndex); }

void menu::stepSkin(GX_PlayerMaterialChanger& chooser, int step) {
    // Only the sign counts: a step of -3 would still move the chooser by one.
    if (step < 0) {
        chooser.leftButton();
    } else {
        chooser.rightButton();
    }
}

}  // namespace game
