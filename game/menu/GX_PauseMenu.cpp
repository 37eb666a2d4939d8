/*
 * Freezes and resumes a running match on a key press, a button click or a loss of window focus.
 * Pausing sets the global time scale to 0 and shows the panel; resuming sets it to 1 and hides the
 * panel. The paused_ flag guards both, so a repeated call does nothing.
 */
#include "game/menu/GX_PauseMenu.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "game/menu/SoundSetting.h"
#include "game/state/MatchState.h"

namespace game {

using engine::core::Ref;
using engine::core::Time;
using engine::input::Input;
using engine::input::Key;

void GX_PauseMenu::awake() {
    const Ref<GX_PauseMenu> self(this);
    auto bind = [&self](const Ref<engine::ui::Button>& button, void (GX_PauseMenu::*operation)()) {
        if (engine::ui::Button* b = button.get()) {
            // The listener looks the menu up through a Ref at click time; a captured raw pointer
            // could dangle if the button outlived the menu.
            b->addListener([self, operation] {
                if (GX_PauseMenu* m = self.get()) (m->*operation)();
            });
        }
    };
    bind(resumeBtn, &GX_PauseMenu::Resume);
    bind(soundBtn, &GX_PauseMenu::ToggleSound);
    bind(quitBtn, &GX_PauseMenu::Quit);
}

void GX_PauseMenu::update() {
    // Resuming by key relies on update still being called while the time scale is 0.
    if (!Input::getKeyDown(Key::Escape) && !Input::getKeyDown(Key::P)) return;
    if (paused_) {
        Resume();
    } else {
        Pause();
    }
}

void GX_PauseMenu::onApplicationFocus(bool focused) {
    // Regaining focus does not resume; the player has to do that.
    if (!focused) Pause();
}

void GX_PauseMenu::Pause() {
    // Before the start and after the end isGameStarted is false, so neither a key nor a focus loss
    // can freeze the clock then.
    if (paused_ || !MatchState::isGameStarted) return;
    paused_ = true;
    Time::setTimeScale(0.0f);
    engine::core::Debug::log("Match paused");
    if (engine::core::GameObject* p = panel.get()) p->setActive(true);
    showSound();
}

void GX_PauseMenu::Resume() {
    if (!paused_) return;
    paused_ = false;
    // Sets 1 and not a remembered value, so any other scale in force before the pause is lost.
    Time::setTimeScale(1.0f);
    engine::core::Debug::log("Match resumed");
    if (engine::core::GameObject* p = panel.get()) p->setActive(false);
}

void GX_PauseMenu::ToggleSound() {
    engine::audio::AudioSource* source = audioSource.get();
    if (!source) {
        engine::core::Debug::logWarning("The pause panel has no audio source to switch.");
        return;
    }
    SoundSetting::toggle(*source, soundBtn ? soundBtn->gameObject().getComponent<engine::ui::Image>() : nullptr, soundOn,
                         soundOff);
}

void GX_PauseMenu::Quit() { engine::core::Engine::instance().requestQuit(); }

void GX_PauseMenu::showSound() {
    engine::audio::AudioSource* source = audioSource.get();
    engine::ui::Image* picture = soundBtn ? soundBtn->gameObject().getComponent<engine::ui::Image>() : nullptr;
    // With a source the picture follows its volume, where 0 means off; without one it falls back
    // to the saved setting.
    SoundSetting::show(source ? source->volume != 0.0f : SoundSetting::savedOn(), picture, soundOn, soundOff);
}

void GX_PauseMenu::onDestroy() {
    // A scene that goes while paused leaves the clock running for the next one.
    if (paused_) Time::setTimeScale(1.0f);
    paused_ = false;
}

void GX_PauseMenu::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "panel", panel);
    l.get(j, "resumeBtn", resumeBtn);
    l.get(j, "soundBtn", soundBtn);
    l.get(j, "quitBtn", quitBtn);
    l.get(j, "audioSource", audioSource);
    l.get(j, "soundOn", soundOn);
    l.get(j, "soundOff", soundOff);
}

}  // namespace game
