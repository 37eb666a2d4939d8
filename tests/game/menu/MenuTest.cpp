// The start menus: labels filled before the first frame, the play, sound, skin and privacy
// buttons, the difference between GX_Menu and menu, and what they do when the scene lacks
// what they look up.

#include <gtest/gtest.h>

#include <tuple>

#include <fstream>
#include <functional>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/menu/PrivacyConfig.h"
#include "game/menu/SoundSetting.h"
#include "tests/game/menu/MenuFixture.h"

using namespace game;

using namespace engine::core;
using menutest::MenuParts;
using screenstest::Arena;

namespace {

// Remembers whether the match had started when its object was shown.
class ShownProbe : public BehaviourOf<ShownProbe> {
public:
    // Preparing the panels can already raise this count, so a test notes it before the press and
    // checks the difference.
    int shows = 0;
    bool matchStartedWhenShown = false;
    void onEnable() override {
        ++shows;
        matchStartedWhenShown = GX_GameManager::isGameStarted;
    }
};

class StartMenuTest : public menutest::MenuTest {};

TEST_F(StartMenuTest, LabelsShowYouAndThePlayersKillsWhenTheMenuStarts) {
    Arena a;
    MenuParts m = menuScene(a);
    // Set before the first frame, because the menu reads the kills once when it starts. The later
    // change to 8 must therefore leave the label at 3.
    a.manager->data[0]->KillCount = 3;
    frames(1);
    EXPECT_EQ(m.name->text, "You");
    EXPECT_EQ(m.score->text, "3");
    // The menu leaves the rank label alone, so the editor's text is still there.
    EXPECT_EQ(m.rank->text, "editor rank");
    a.manager->data[0]->KillCount = 8;
    frames(10);
    EXPECT_EQ(m.score->text, "3");
    EXPECT_EQ(GX_Menu::instance.get(), m.screen);
}

TEST_F(StartMenuTest, SoundButtonMutesAndRestoresFullVolumeNotTheEditorsValue) {
    struct Case {
        float editorVolume;
        // Expected volume and sprite after each press. A press mutes any volume above zero and
        // otherwise sets 1.0, so 0.3 goes to 0, 1 and 0, while a start at 0 goes to 1 first.
        std::vector<std::pair<float, const char*>> afterEachPress;
    } cases[] = {
        {0.3f, {{0.0f, "sound_off"}, {1.0f, "sound_on"}, {0.0f, "sound_off"}}},
        {0.0f, {{1.0f, "sound_on"}, {0.0f, "sound_off"}}},
        {1.0f, {{0.0f, "sound_off"}, {1.0f, "sound_on"}}},
    };
    for (const Case& c : cases) {
        // The cases share one test, so each begins with a reset engine and builds its own arena
        // and menu.
        Engine::reset();
        engine::core::Settings::deleteKey(SoundSetting::kKey);  // no choice saved yet
        Arena a;
        MenuParts m = menuScene(a);
        // Has to be set before the first frame, when the menu starts and takes over the state of
        // the sound.
        m.music->volume = c.editorVolume;
        frames(1);
        for (const auto& [volume, sprite] : c.afterEachPress) {
            m.soundButton->click();
            EXPECT_EQ(m.music->volume, volume) << "editor volume " << c.editorVolume;
            EXPECT_EQ(m.sound->sprite, sprite) << "editor volume " << c.editorVolume;
        }
    }
}

// The choice outlives the scene: a fresh menu starts muted after a mute, and with the
// editor's volume once the sound is back on.
TEST_F(StartMenuTest, SoundChoiceIsSavedAndAFreshMenuStartsWithIt) {
    engine::core::Settings::deleteKey(SoundSetting::kKey);
    {
        Arena a;
        MenuParts m = menuScene(a);
        m.music->volume = 0.6f;
        frames(1);
        m.soundButton->click();
        // The default of -1 tells a missing key from a saved 0, which stands for muted.
        EXPECT_EQ(engine::core::Settings::getInt(SoundSetting::kKey, -1), 0);
    }
    // Two fresh menus in a row. The first starts at 0.0 although the source was given 0.6, and its
    // press saves the sound as on; the second finds that choice and keeps 0.6 instead of jumping
    // to 1.0.
    for (auto [expectVolume, expectSprite, press] : {std::tuple{0.0f, "sound_off", true}, std::tuple{0.6f, "sound_on", false}}) {
        Engine::reset();
        Arena a;
        MenuParts m = menuScene(a);
        m.music->volume = 0.6f;
        frames(1);
        EXPECT_EQ(m.music->volume, expectVolume);
        EXPECT_EQ(m.sound->sprite, expectSprite);
        if (press) m.soundButton->click();  // back on, saved
    }
}

TEST_F(StartMenuTest, PlaySwitchesToTheInGamePanelBeforeTheMatchStarts) {
    // The 16 values cover every on and off combination of the four panels, one bit per panel: 5 is
    // binary 0101 and shows panels 0 and 2. The press must lead to the same result from each of
    // them.
    for (int before = 0; before < 16; ++before) {
        Engine::reset();
        Arena a;
        MenuParts m = menuScene(a);
        auto& probe = a.ingamePanel()->addComponent<ShownProbe>();
        frames(1);
        for (int i = 0; i < 4; ++i) a.panels[i]->setActive((before >> i) & 1);
        // Bit 1 is the in-game panel, the same panel as the second digit in "0100".
        const bool ingameWasShown = before & 2;
        const int shows = probe.shows;
        m.play->click();
        EXPECT_EQ(shown(a), "0100") << "from state " << before;
        EXPECT_TRUE(GX_GameManager::isGameStarted);
        EXPECT_EQ(Debug::count("Start Game Called "), 1);
        // The probe notes the order only when its panel goes from hidden to shown, so states where
        // it was already visible say nothing about it.
        if (!ingameWasShown) {
            EXPECT_EQ(probe.shows, shows + 1);
            EXPECT_FALSE(probe.matchStartedWhenShown) << "the panel is shown first, then the match starts";
        }
    }
}

TEST_F(StartMenuTest, MenuVariantLoadsTheSceneAtBuildIndexOneInsteadOfStarting) {
    engine().registerSceneBuilder("Arena", [](Scene& s, std::string&) {
        screenstest::buildArena(s, 3);
        return true;
    });
    // Positions count from 0, so "Arena" is the scene at build index 1 that the play button loads.
    engine().setBuildList({"Start", "Arena"});
    Arena a;
    MenuParts m = menuScene<menu>(a);
    frames(1);
    EXPECT_EQ(menu::instance.get(), m.screen);
    // Each menu class keeps its own instance pointer, so waking one leaves the other's empty.
    EXPECT_EQ(GX_Menu::instance.get(), nullptr);
    m.play->click();
    // The panels switch within the press, while the new scene is looked for one frame later. After
    // that frame the arena and menu parts belong to the replaced scene and are not read again.
    EXPECT_EQ(shown(a), "0100");
    EXPECT_FALSE(GX_GameManager::isGameStarted);
    frames(1);
    EXPECT_EQ(scene().name(), "Arena");
    EXPECT_EQ(Debug::count("Start Game Called "), 0);
}

TEST_F(StartMenuTest, MenuVariantWithoutASecondSceneStaysOnTheMenu) {
    engine().setBuildList({"Start"});
    Arena a;
    MenuParts m = menuScene<menu>(a);
    frames(1);
    // Taken before the press, so the comparison shows that no load happened. The missing scene is
    // noticed before the panels are touched, which is why the menu panel stays up.
    const int loads = engine().scenesLoaded();
    m.play->click();
    frames(1);
    EXPECT_TRUE(Debug::contains("menu cannot start the match: the scene list has no scene at build index 1."));
    EXPECT_EQ(shown(a), "1000");
    EXPECT_EQ(engine().scenesLoaded(), loads);
}

// Left from record 1 goes to 0 at once and wraps to the last record on the next frame; right
// from the last record goes past the end and wraps to record 1.
void checkSkinButtons(Arena& a, MenuParts& m, const std::function<void(int)>& frames) {
    // Saved before the first frame, because the chooser takes its starting index from this key.
    // With ten records the wrap passes over record 0, the player's own: 0 turns into 9 and 10
    // turns into 1.
    Settings::setInt("PlayerIndexMat", 1);
    frames(1);
    ASSERT_EQ(m.chooser->currentIndex, 1);
    m.left->click();
    EXPECT_EQ(m.chooser->currentIndex, 0);
    frames(1);
    EXPECT_EQ(m.chooser->currentIndex, 9);
    // After the wrap the player's record carries the material of the record the chooser points at.
    EXPECT_EQ(a.manager->data[0]->leaderMaterial, a.manager->data[9]->leaderMaterial);
    m.right->click();
    EXPECT_EQ(m.chooser->currentIndex, 10);
    frames(1);
    EXPECT_EQ(m.chooser->currentIndex, 1);
    EXPECT_EQ(Settings::getInt("PlayerIndexMat", -1), 1);
}

TEST_F(StartMenuTest, SkinButtonsStepTheChooserForBothMenus) {
    // checkSkinButtons is a free function and cannot call the fixture's frames itself, so it gets
    // it wrapped in a lambda.
    auto run = [this](int n) { frames(n); };
    {
        Arena a;
        MenuParts m = menuScene<GX_Menu>(a);
        checkSkinButtons(a, m, run);
    }
    Engine::reset();
    {
        Arena a;
        MenuParts m = menuScene<menu>(a);
        checkSkinButtons(a, m, run);
    }
}

TEST_F(StartMenuTest, MissingSceneComponentsAreReportedAndThePressDoesNothing) {
    // Only the menu and its labels: no panel switcher, match manager, chooser or music.
    scene().suspendLifecycle();
    GameObject& panel = scene().createObject("Menu Panel");
    auto& lone = panel.addComponent<GX_Menu>();
    // Only the two labels are filled in; the other pointers stay null and are not used here.
    MenuParts m;
    m.name = screenstest::label(scene(), "Name", panel.transform(), "editor name");
    m.score = screenstest::label(scene(), "Score", panel.transform(), "editor score");
    lone.nameTxt = m.name;
    lone.bestscoreTxt = m.score;
    scene().resumeLifecycle();
    frames(1);
    EXPECT_TRUE(Debug::contains("GX_Menu found no GX_UIManager in the scene; the play button cannot switch panels."));
    EXPECT_TRUE(Debug::contains("GX_Menu found no GX_GameManager in the scene."));
    EXPECT_EQ(m.name->text, "You");
    // The score comes from the manager's player record, so without a manager the label keeps its
    // text, while the fixed name "You" needs none.
    EXPECT_EQ(m.score->text, "editor score");

    // There are no buttons in this scene, so the handlers are called directly.
    lone.PlayBtnPress();
    EXPECT_TRUE(Debug::contains("GX_Menu cannot start the match: the scene has no GX_UIManager."));
    EXPECT_FALSE(GX_GameManager::isGameStarted);
    lone.SoundBtnPress();
    EXPECT_TRUE(Debug::contains("GX_Menu has no audio source to switch."));
    lone.Left();
    lone.Right();
    // Left and Right each report the missing chooser once, which makes two.
    EXPECT_EQ(Debug::count("GX_Menu found no GX_PlayerMaterialChanger in the scene; the skin cannot change."), 2);
}

TEST_F(StartMenuTest, PlayWithoutAMatchManagerLeavesTheMenuShown) {
    Arena a;
    MenuParts m = menuScene(a);
    // Destroyed before the first frame, so the menu starts without a manager. The press must then
    // refuse before it switches panels, or the player would be left on an in-game panel with no
    // match.
    scene().destroyImmediate(a.manager->gameObject());
    frames(1);
    m.play->click();
    EXPECT_TRUE(Debug::contains("GX_Menu cannot start the match: the scene has no GX_GameManager."));
    EXPECT_EQ(shown(a), "1000");
}

TEST_F(StartMenuTest, ScoreOfAMatchWithoutRecordsIsReported) {
    Arena a;
    // Here the manager exists but its list is empty, so there is no record 0 to read kills from.
    // The name is still written.
    MenuParts m = menuScene(a, 0);
    frames(1);
    EXPECT_TRUE(Debug::contains("GX_Menu has no player group record to show the score of."));
    EXPECT_EQ(m.score->text, "editor score");
    EXPECT_EQ(m.name->text, "You");
}

class PrivacyTest : public menutest::MenuTest {
protected:
    void TearDown() override {
        // The data path is set for the whole application, so it is put back before the folder it
        // may point into is deleted.
        Application::setDataPath("assets");
        MenuTest::TearDown();
    }
    // Writes the settings into the test's own folder and points the application there. The
    // returned path is the start of the error line that a bad file is expected to log.
    std::string writeConfig(const std::string& content) {
        std::filesystem::create_directories(prefs / "data" / "config");
        const std::string path = (prefs / "data" / "config" / "privacy.json").string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the menu reads it.
        std::ofstream(path) << content;
        Application::setDataPath((prefs / "data").string());
        return path;
    }
};

TEST_F(PrivacyTest, TheGamesOwnConfigurationOpensAnHttpsPage) {
    Arena a;
    MenuParts m = menuScene(a);
    frames(1);
    // No settings are written in this test, so the press reads those under the data path already
    // in force.
    m.privacy->click();
    ASSERT_EQ(UrlOpener::requests().size(), 1u);
    EXPECT_TRUE(UrlOpener::acceptable(UrlOpener::requests()[0]));
}

TEST_F(PrivacyTest, ConfiguredAddressIsOpenedAndBadConfigurationIsReported) {
    const std::string expected = ": expected {\"url\": \"https://...\"} with the privacy-policy page's address.";
    struct Case {
        const char* content;  // nullptr: no file
        bool opens;
        // Picks the expected error line: "missing" for a file that cannot be opened, "expected"
        // for one with unusable content, and null when the page opens.
        const char* line;
    } cases[] = {
        {R"({"url": "https://maker.example/privacy?lang=en"})", true, nullptr},
        {R"({"url": "http://maker.example/privacy"})", false, "expected"},
        {R"({"url": "https://"})", false, "expected"},
        {R"({"url": "https://maker.example/a b"})", false, "expected"},
        {R"({"url": 7})", false, "expected"},
        {R"({"address": "https://maker.example"})", false, "expected"},
        {R"({"url": "https://maker.ex)", false, "expected"},
        {nullptr, false, "missing"},
    };
    Arena a;
    MenuParts m = menuScene(a);
    frames(1);
    // One menu serves all cases. The settings are read at each press, so changing the file between
    // presses is enough and no new scene is needed.
    for (const Case& c : cases) {
        // Removes the former case's file, so the last case, which writes none, really finds
        // nothing.
        std::filesystem::remove_all(prefs / "data");
        std::string path;
        if (c.content) {
            path = writeConfig(c.content);
        } else {
            Application::setDataPath((prefs / "data").string());
            path = PrivacyConfig::defaultPath();
        }
        // Requests and log lines pile up over the presses, so both are emptied to leave only what
        // this press adds.
        UrlOpener::clearRequests();
        Debug::clearMemory();
        m.privacy->click();
        if (c.opens) {
            EXPECT_EQ(UrlOpener::requests(), std::vector<std::string>{"https://maker.example/privacy?lang=en"});
            EXPECT_TRUE(Debug::texts().empty());
        } else {
            EXPECT_TRUE(UrlOpener::requests().empty()) << c.content;
            const std::string line = std::string(c.line) == "missing" ? path + ": cannot open the privacy-policy settings."
                                                                     : path + expected;
            EXPECT_TRUE(Debug::contains(line)) << (c.content ? c.content : "no file");
        }
    }
}

TEST_F(PrivacyTest, OpenerTakesOnlyHttpsAddresses) {
    struct Case {
        std::string url;
        // The scheme is matched without regard to case and a host must follow it. A line break or
        // an address of more than 5000 characters is refused even when the beginning is right.
        bool accepted;
    } cases[] = {
        {"https://maker.example/privacy", true},
        {"HTTPS://maker.example", true},
        {"http://maker.example", false},
        {"https://", false},
        {"https:///path", false},
        {"https://maker.example/\nnext", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://maker.example/" + std::string(5000, 'a'), false},
    };
    for (const Case& c : cases) {
        UrlOpener::clearRequests();
        EXPECT_EQ(UrlOpener::open(c.url), c.accepted) << c.url.substr(0, 40);
        EXPECT_EQ(UrlOpener::requests().size(), c.accepted ? 1u : 0u);
    }
    // Two of the nine addresses are accepted, and each of the other seven logs one refusal.
    EXPECT_EQ(Debug::count("Refused to open a web page: only https addresses are opened."), 7);
}

}  // namespace
