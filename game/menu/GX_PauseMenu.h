#pragma once
// The pause panel of a running match: Esc or P pause and resume, and losing the window's focus
// pauses (the panel is shown when the player comes back, so the click that returns the focus
// lands on it). While paused the game's clock stands still (time scale 0). The panel offers
// resume, the sound switch (saved, as the menu's) and quit.

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"

namespace game {

class GX_PauseMenu : public engine::core::BehaviourOf<GX_PauseMenu> {
public:
    engine::core::Ref<engine::core::GameObject> panel;
    engine::core::Ref<engine::ui::Button> resumeBtn;
    engine::core::Ref<engine::ui::Button> soundBtn;  // its Image shows the sound state
    engine::core::Ref<engine::ui::Button> quitBtn;
    engine::core::Ref<engine::audio::AudioSource> audioSource;
    std::string soundOn, soundOff;  // sprite names

    bool paused() const { return paused_; }
    // Pauses a running match (nothing while the match is idle or over).
    void Pause();
    void Resume();
    void ToggleSound();
    // Ends the application.
    void Quit();

    void awake() override;
    void update() override;
    void onApplicationFocus(bool focused) override;
    void onDestroy() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

private:
    void showSound();
    bool paused_ = false;
};

}  // namespace game
