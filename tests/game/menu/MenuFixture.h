/*
 * Sets up the scene and the settings store that the menu tests work on. menuScene suspends the
 * lifecycle, lets buildArena fill the scene, has addMenu put the menu parts on the arena's panel,
 * and then resumes, so the components wake with their references in place. SetUp opens a settings
 * folder for the test and TearDown deletes it.
 */
#pragma once
// The match arena of the screens' tests plus what the start menu works with: a menu
// component on the menu panel with its labels, sound picture and buttons, the music source,
// and the skin chooser on a player body with skinned meshes. Saved settings go to a
// temporary folder per test.

#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Settings.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/ui/Image.h"
#include "game/menu/GX_Menu.h"
#include "game/menu/GX_PlayerMaterialChanger.h"
#include "game/menu/UrlOpener.h"
#include "game/menu/menu.h"
#include "tests/game/screens/ScreensFixture.h"

using namespace game;

namespace menutest {

// Plain pointers to parts that the scene owns, so a set must not be used after its scene is gone.
// Parts that were not created stay null, such as chooser and body when addMenu is called without a
// chooser.
struct MenuParts {
    MenuScreen* screen = nullptr;
    engine::audio::AudioSource* music = nullptr;
    engine::ui::Text* name = nullptr;
    engine::ui::Text* score = nullptr;
    engine::ui::Text* rank = nullptr;
    engine::ui::Image* sound = nullptr;
    engine::ui::Button* play = nullptr;
    engine::ui::Button* soundButton = nullptr;
    engine::ui::Button* left = nullptr;
    engine::ui::Button* right = nullptr;
    engine::ui::Button* privacy = nullptr;
    GX_PlayerMaterialChanger* chooser = nullptr;
    engine::render::SkinnedMeshRenderer* body = nullptr;
};

class MenuTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // The process id and the test name keep tests that run side by side from sharing one
        // folder.
        prefs = std::filesystem::temp_directory_path() /
                ("throng-menu-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run may have left under the same name; otherwise its saved
        // choices would be read as this test's own.
        std::filesystem::remove_all(prefs);
        engine::core::Settings::open(prefs.string());
    }
    void TearDown() override {
        ScreensTest::TearDown();
        // Comes after the base class's teardown, so files written during that step are removed as
        // well.
        std::filesystem::remove_all(prefs);
    }

    // Adds menu parts to a scene being built (lifecycle suspended). Menu is GX_Menu or menu.
    template <class Menu>
    static MenuParts addMenu(engine::core::Scene& scene, screenstest::Arena& a, bool withChooser = true) {
        using engine::core::GameObject;
        MenuParts m;
        engine::core::Transform& panel = a.menuPanel()->transform();
        GameObject& musicObject = scene.createObject("Music");
        m.music = &musicObject.addComponent<engine::audio::AudioSource>();
        m.music->clip = "music";
        // Neither silent nor full, so a test can tell the editor's volume from a muted one and
        // from a restored 1.0.
        m.music->volume = 0.3f;

        auto* screen = &a.menuPanel()->addComponent<Menu>();
        m.screen = screen;
        // The editor texts act as markers: a test that still finds one knows that the menu did not
        // write to that label.
        m.name = screenstest::label(scene, "Name", panel, "editor name");
        m.score = screenstest::label(scene, "Score", panel, "editor score");
        m.rank = screenstest::label(scene, "Rank", panel, "editor rank");
        GameObject& soundObject = scene.createObject("Sound", &panel);
        m.sound = &soundObject.addComponent<engine::ui::Image>();
        m.sound->sprite = "editor sprite";
        m.soundButton = &soundObject.addComponent<engine::ui::Button>();
        m.play = &scene.createObject("Play", &panel).addComponent<engine::ui::Button>();
        m.left = &scene.createObject("Skin Left", &panel).addComponent<engine::ui::Button>();
        m.right = &scene.createObject("Skin Right", &panel).addComponent<engine::ui::Button>();
        m.privacy = &scene.createObject("Privacy", &panel).addComponent<engine::ui::Button>();

        screen->audioSource = m.music;
        screen->nameTxt = m.name;
        screen->bestscoreTxt = m.score;
        screen->rankTxt = m.rank;
        screen->sound = m.sound;
        screen->soundOn = "sound_on";
        screen->soundOff = "sound_off";
        screen->playBtn = m.play;
        screen->soundBtn = m.soundButton;
        screen->leftBtn = m.left;
        screen->rightBtn = m.right;
        screen->privacyBtn = m.privacy;

        if (withChooser) {
            GameObject& player = scene.createObject("Player");
            m.body = &player.addComponent<engine::render::SkinnedMeshRenderer>();
            m.chooser = &player.addComponent<GX_PlayerMaterialChanger>();
            m.chooser->gxGameMangerInstance = a.manager;
        }
        return m;
    }

    // Hands the arena back through its first parameter and the menu parts as the result. The arena
    // has to be built first, because addMenu takes the panel and the manager from it. The default
    // of 10 records gives indices 0 to 9.
    template <class Menu = GX_Menu>
    MenuParts menuScene(screenstest::Arena& a, int records = 10) {
        scene().suspendLifecycle();
        a = screenstest::buildArena(scene(), records);
        MenuParts m = addMenu<Menu>(scene(), a);
        scene().resumeLifecycle();
        return m;
    }

    std::filesystem::path prefs;
};

}  // namespace menutest
