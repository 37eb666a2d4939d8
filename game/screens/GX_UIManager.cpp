/*
 * Switches between the game's panels and reacts to the end of the match. Both constructors
 * subscribe to MatchEnded, whose reason picks the end panel; the matching end screen is then
 * looked up in the scene and told to fill itself. Panel changes go through setPanel(), which
 * tolerates unset references.
 */
#include "game/screens/GX_UIManager.h"

#include <string>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "game/screens/GX_KilledBy.h"
#include "game/screens/GX_TimeOut.h"

namespace game {

using engine::core::GameObject;
using engine::core::Ref;

GX_UIManager::GX_UIManager() { listen(); }

// Written by hand because the subscription's handler captures this: a copy needs its own
// subscription, not the source's. A panel field added to the class must be added to this list too,
// or copies will lack it.
GX_UIManager::GX_UIManager(const GX_UIManager& other)
    : BehaviourOf(other),
      menuPanel(other.menuPanel),
      ingamePanel(other.ingamePanel),
      timeOutPanel(other.timeOutPanel),
      killedByPanel(other.killedByPanel) {
    listen();
}

void GX_UIManager::listen() {
    matchEnded_ = MatchEvents::subscribe<MatchEnded>([this](const MatchEnded& e) { onMatchEnded(e); });
}

void GX_UIManager::onMatchEnded(const MatchEnded& e) {
    // Each switcher hears the event, so all but the first one found step aside; otherwise the end
    // screen would be filled once per switcher.
    if (engine::core::findObjectOfType<GX_UIManager>() != this) return;
    if (e.reason == MatchEnd::PlayerDead) {
        KilledBy();
        // Looked up after the switch, when the killed-by panel has already been set active.
        if (GX_KilledBy* screen = engine::core::findObjectOfType<GX_KilledBy>()) screen->KilledByMethod();
    } else {
        TimeOut();
        if (GX_TimeOut* screen = engine::core::findObjectOfType<GX_TimeOut>()) screen->TimeOutPanelActivate();
    }
}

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
        // A missing panel only causes a warning; the remaining panels still switch.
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
