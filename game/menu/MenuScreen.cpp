/*
 * Runs what both start menus have in common and leaves the final steps to the concrete menu.
 * wireButtons() hooks the buttons to member functions; start() finds the panel and match managers,
 * restores the sound and fills the labels. The play button and the start key both end in
 * PlayBtnPress(), which checks, switches the panels and hands over to afterPanelsSwitched(). Skin
 * clicks go through skinStep() to the scene's chooser, and update() copies the resulting colour to
 * the name label.
 */
#include "game/menu/MenuScreen.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "game/match/GX_GameManager.h"
#include "game/menu/GX_PlayerMaterialChanger.h"
#include "game/menu/PrivacyConfig.h"
#include "game/menu/SoundSetting.h"
#include "game/menu/UrlOpener.h"
#include "game/screens/GX_UIManager.h"

namespace game {

using engine::core::Debug;
using engine::core::Ref;

void MenuScreen::start() {
    uiManager = engine::core::findObjectOfType<GX_UIManager>();
    gxGameManager = engine::core::findObjectOfType<GX_GameManager>();
    if (!uiManager) Debug::logWarning(std::string(menuName()) + " found no GX_UIManager in the scene; the play button cannot switch panels.");
    if (!gxGameManager) Debug::logWarning(std::string(menuName()) + " found no GX_GameManager in the scene.");
    if (GX_GameManager* gm = gxGameManager.get()) {
        // The start key takes the play button's path.
        const Ref<MenuScreen> self(this);
        // The manager keeps this function, so it captures a reference that can turn null instead
        // of the bare pointer; once the menu is gone the start key does nothing here.
        gm->startKeyRoute = [self] {
            if (MenuScreen* m = self.get()) m->PlayBtnPress();
        };
    }
    // restore() also draws the sound picture, so without an audio source the picture stays as the
    // scene set it.
    if (engine::audio::AudioSource* source = audioSource.get()) SoundSetting::restore(*source, sound.get(), soundOn, soundOff);
    FirstFill();
}

GX_GameManager* MenuScreen::manager() {
    if (!gxGameManager) gxGameManager = engine::core::findObjectOfType<GX_GameManager>();
    return gxGameManager.get();
}

GX_UIManager* MenuScreen::panels() {
    if (!uiManager) uiManager = engine::core::findObjectOfType<GX_UIManager>();
    return uiManager.get();
}

void MenuScreen::FirstFill() {
    GX_GameManager* gm = manager();
    // Record 0 is the player's group. An empty list or a null first entry leaves the score label
    // alone and is logged.
    if (gm && !gm->data.empty() && gm->data[0]) {
        if (engine::ui::Text* t = bestscoreTxt.get()) t->text = std::to_string(gm->data[0]->KillCount);
    } else if (gm) {
        Debug::logWarning(std::string(menuName()) + " has no player group record to show the score of.");
    }
    if (engine::ui::Text* t = nameTxt.get()) t->text = "You";
}

void MenuScreen::PlayBtnPress() {
    GX_UIManager* ui = panels();
    if (!ui) {
        Debug::logWarning(std::string(menuName()) + " cannot start the match: the scene has no GX_UIManager.");
        return;
    }
    if (!canPlay()) return;
    GX_UIManager::setPanel(ui->menuPanel, false);
    GX_UIManager::setPanel(ui->timeOutPanel, false);
    GX_UIManager::setPanel(ui->killedByPanel, false);
    GX_UIManager::setPanel(ui->ingamePanel, true);
    // Comes last because the concrete menu may leave this scene here, as menu does.
    afterPanelsSwitched();
}

void MenuScreen::SoundBtnPress() {
    engine::audio::AudioSource* source = audioSource.get();
    if (!source) {
        Debug::logWarning(std::string(menuName()) + " has no audio source to switch.");
        return;
    }
    SoundSetting::toggle(*source, sound.get(), soundOn, soundOff);  // saved, so a restart keeps it
}

void MenuScreen::update() {
    // The name label wears the chosen skin's colour.
    GX_GameManager* gm = gxGameManager.get();
    engine::ui::Text* name = nameTxt.get();
    // Copied each frame because the skin chooser can change groupColor while the menu is up. The
    // stored reference is used rather than manager(), so no scene search runs per frame.
    if (gm && name && !gm->data.empty() && gm->data[0]) name->color = gm->data[0]->groupColor;
}

void MenuScreen::skinStep(int step) {
    // Searched for on each click, so a chooser that appears after start() is found too.
    GX_PlayerMaterialChanger* chooser = engine::core::findObjectOfType<GX_PlayerMaterialChanger>();
    if (!chooser) {
        Debug::logWarning(std::string(menuName()) + " found no GX_PlayerMaterialChanger in the scene; the skin cannot change.");
        return;
    }
    stepSkin(*chooser, step);
}

void MenuScreen::Left() { skinStep(-1); }

void MenuScreen::Right() { skinStep(+1); }

void MenuScreen::PrivacyPolicy() {
    std::string url;
    // read() has already logged the reason, so the click simply ends.
    if (!PrivacyConfig::read(PrivacyConfig::defaultPath(), url)) return;
    UrlOpener::open(url);
}

void MenuScreen::wireButtons() {
    const Ref<MenuScreen> self(this);
    // A button the scene leaves unset is skipped, so a menu may lack some of them. The listener
    // checks its reference on each click, since the button can outlive the menu.
    auto bind = [&self](const Ref<engine::ui::Button>& button, void (MenuScreen::*operation)()) {
        if (engine::ui::Button* b = button.get()) {
            b->addListener([self, operation] {
                if (MenuScreen* m = self.get()) (m->*operation)();
            });
        }
    };
    bind(playBtn, &MenuScreen::PlayBtnPress);
    bind(soundBtn, &MenuScreen::SoundBtnPress);
    bind(leftBtn, &MenuScreen::Left);
    bind(rightBtn, &MenuScreen::Right);
    bind(privacyBtn, &MenuScreen::PrivacyPolicy);
}

void MenuScreen::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    // uiManager and gxGameManager are not read here; start() finds them by type.
    l.get(j, "audioSource", audioSource);
    l.get(j, "bestscoreTxt", bestscoreTxt);
    l.get(j, "rankTxt", rankTxt);
    l.get(j, "nameTxt", nameTxt);
    l.get(j, "city", city);
    l.get(j, "play", play);
    l.get(j, "sound", sound);
    l.get(j, "soundOn", soundOn);
    l.get(j, "soundOff", soundOff);
    l.get(j, "playerMat", playerMat);
    l.get(j, "playBtn", playBtn);
    l.get(j, "soundBtn", soundBtn);
    l.get(j, "leftBtn", leftBtn);
    l.get(j, "rightBtn", rightBtn);
    l.get(j, "privacyBtn", privacyBtn);
}

}  // namespace game
