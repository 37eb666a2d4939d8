#pragma once
// What the game's two start menus share: their fields, the labels they fill before the
// first frame, and the operations their buttons call. GX_Menu starts the match in its own
// scene; menu loads the scene at build index 1 instead. Each wires its buttons when it wakes.

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/state/GX_GroupData.h"

namespace game {

class GX_GameManager;
class GX_PlayerMaterialChanger;
class GX_UIManager;

class MenuScreen : public engine::core::Behaviour {
public:
    engine::core::Ref<GX_UIManager> uiManager;
    engine::core::Ref<GX_GameManager> gxGameManager;
    GroupRef groupData;  // carried for the scene; no operation reads it
    engine::core::Ref<engine::audio::AudioSource> audioSource;
    engine::core::Ref<engine::ui::Text> bestscoreTxt;
    engine::core::Ref<engine::ui::Text> rankTxt;
    engine::core::Ref<engine::ui::Text> nameTxt;
    engine::core::Ref<engine::ui::Image> city;
    engine::core::Ref<engine::ui::Image> play;
    engine::core::Ref<engine::ui::Image> sound;
    std::string soundOn;   // sprite names
    std::string soundOff;
    engine::core::Ref<engine::render::Material> playerMat;

    // The controls whose clicks call the operations below.
    engine::core::Ref<engine::ui::Button> playBtn;
    engine::core::Ref<engine::ui::Button> soundBtn;
    engine::core::Ref<engine::ui::Button> leftBtn;
    engine::core::Ref<engine::ui::Button> rightBtn;
    engine::core::Ref<engine::ui::Button> privacyBtn;

    // Score label = kills of the player's group record; name label = "You".
    void FirstFill();
    // Switches to the in-game panel, then starts the match (or loads the next scene).
    void PlayBtnPress();
    // Mutes the music source, or turns it back on at full volume; the choice is saved.
    void SoundBtnPress();
    void Left();
    void Right();
    // Opens the maker's privacy-policy page (configuration) in the browser.
    void PrivacyPolicy();

    void start() override;
    void update() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

protected:
    MenuScreen() = default;
    MenuScreen(const MenuScreen&) = default;

    // The last step of PlayBtnPress; canPlay() is asked before the panels switch, so a press
    // that cannot go on leaves the menu shown.
    virtual bool canPlay() = 0;
    virtual void afterPanelsSwitched() = 0;
    virtual void stepSkin(GX_PlayerMaterialChanger& chooser, int step) = 0;
    // A name for log lines ("GX_Menu", "menu").
    virtual const char* menuName() const = 0;

    // Binds the buttons to the operations; called when the concrete menu wakes.
    void wireButtons();
    // The scene's match manager, looked up again when the one found at start is gone.
    GX_GameManager* manager();

private:
    GX_UIManager* panels();
    void skinStep(int step);
};

}  // namespace game
