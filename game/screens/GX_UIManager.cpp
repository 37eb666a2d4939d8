#include "game/screens/GX_UIManager.h"

#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"

namespace game {

using engine::core::GameObject;
using engine::core::Ref;

void GX_UIManager::setPanel(const Ref<GameObject>& panel, bool shown) {
    if (GameObject* p = panel.get()) p->setActive(shown);
}

void GX_UIManager::TimeOut() {
    setPanel(menuPanel, false);
    setPanel(ingamePanel, false);
    setPanel(timeOutPanel, true);
    setPanel(killedByPanel, false);
}

void GX_UIManager::KilledBy() {
    setPanel(menuPanel, false);
    setPanel(ingamePanel, false);
    setPanel(timeOutPanel, false);
    setPanel(killedByPanel, true);
}

void GX_UIManager::awake() {
    const std::pair<const char*, const Ref<GameObject>*> panels[] = {
        {"menuPanel", &menuPanel}, {"ingamePanel", &ingamePanel}, {"timeOutPanel", &timeOutPanel}, {"killedByPanel", &killedByPanel}};
    for (const auto& [field, panel] : panels) {
        if (!*panel) engine::core::Debug::logWarning(std::string("GX_UIManager has no ") + field + "; that panel is never shown or hidden.");
    }
}

void GX_UIManager::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "menuPanel", menuPanel);
    l.get(j, "ingamePanel", ingamePanel);
    l.get(j, "timeOutPanel", timeOutPanel);
    l.get(j, "killedByPanel", killedByPanel);
}

}  // namespace game
