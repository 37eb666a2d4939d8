/*
 * Reloads the running scene by looking up its name and passing it to the scene manager; without a
 * name it logs an error and requests nothing.
 */
#include "game/screens/SceneRestart.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace game {

namespace screens {

bool reloadActiveScene() {
    using engine::core::SceneManager;
    const std::string name = SceneManager::activeSceneName();
    if (name.empty()) {
        engine::core::Debug::logError("Restart: the running scene has no name, so it cannot be reloaded.");
        return false;
    }
    SceneManager::loadScene(name);
    return true;
}

}  // namespace screens

}  // namespace game
