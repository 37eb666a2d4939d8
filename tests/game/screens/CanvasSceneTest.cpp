// The game screen's canvas as scene data (tools/scenegen/canvas.py --preview writes
// data/canvas_preview.json): its layout on small and large screens, and a player's session
// driven by touches through the UI event system: menu buttons, play, the drag pad under the
// widgets, the steering wheel, the end screen and its restart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiModule.h"
#include "game/control/ControlComponents.h"
#include "game/control/GX_ClearViewer.h"
#include "game/control/GX_SteeringWheel.h"
#include "game/control/GX_TouchRotateSingle.h"
#include "game/indicators/GX_Indicator.h"
#include "game/indicators/GX_LabelLayout.h"
#include "game/indicators/GX_LocationIndicator.h"
#include "game/indicators/IndicatorComponents.h"
#include "game/match/MatchComponents.h"
#include "game/menu/GX_Menu.h"
#include "game/menu/GX_PauseMenu.h"
#include "game/menu/GX_PlayerMaterialChanger.h"
#include "game/menu/MenuComponents.h"
#include "game/menu/UrlOpener.h"
#include "game/screens/GX_TimeOut.h"
#include "game/screens/ScreensComponents.h"
#include "tests/game/screens/ScreensFixture.h"

using namespace game;

using namespace engine::core;
using engine::input::Input;
using engine::render::Camera;
using engine::render::Screen;
using engine::ui::Rect;
using engine::ui::RectTransform;

namespace {

// Loads the same prepared scene for every test and works it from outside: touches and keys go into
// Input, frames carry them through the systems added in SetUp, and the tests read back panels,
// texts, rects and the static match state. The component types and systems are set up before
// load() brings the scene in. Rects are in screen pixels with y growing upward, so lengths in
// canvas units are multiplied by canvasScale() first. A new resolution needs a frame or
// layoutAll() before rects are measured.
class CanvasSceneTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        engine::render::registerRenderComponents();
        engine::ui::registerUiComponents();
        engine::audio::registerAudioComponents();
        registerMatchComponents();
        registerControlComponents();
        registerControlExtrasComponents();
        registerScreensComponents();
        registerMenuComponents();
        registerIndicatorComponents();
        // The process id and the test's name keep the settings of tests running side by side
        // apart. Leftovers are removed before Settings opens the path, so each test begins with no
        // saved skin or sound choice.
        prefs = std::filesystem::temp_directory_path() / ("throng-canvas-" + std::to_string(::getpid()) + "-" +
                                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(prefs);
        Settings::open(prefs.string());
        engine().addSystem<engine::input::InputSystem>();
        engine().addSystem<engine::ui::EventSystem>();
        engine().addSystem<LabelLayoutSystem>();
        audio = &engine().addSystem<engine::audio::AudioSystem>();
        // A relative path, so the tests depend on the directory they are started from.
        engine().setSceneDirectory("tests/game/screens/data");
    }
    void TearDown() override {
        // The base fixture is taken down first, and the settings directory is deleted only after
        // that.
        ScreensTest::TearDown();
        std::filesystem::remove_all(prefs);
    }

    void load() {
        std::string error;
        ASSERT_TRUE(engine().loadSceneNow("canvas_preview", error)) << error;
        // One frame runs so that first-frame work, such as the skin chooser applying its record,
        // is done before a test looks at the scene.
        frames(1);
    }

    GameObject& object(const char* name) {
        GameObject* g = scene().find(name);
        EXPECT_NE(g, nullptr) << name;
        return *g;
    }
    static Vec2 centre(const GameObject& g) {
        // The rect's origin is its lower left corner, so a rect at (100, 200) of size 80 by 40 has
        // its centre at (140, 220).
        Rect r = g.getComponent<RectTransform>()->rect();
        return Vec2(r.x + r.width / 2, r.y + r.height / 2);
    }
    // Press and release get a frame each, so the event system sees the finger down before it sees
    // it lifted. A reload asked for by the tapped button has happened by the time this returns,
    // because the release frame has ended.
    void tap(Vec2 p) {
        Input::touchDown(0, p);
        frames(1);
        Input::touchUp(0, p);
        frames(1);
    }
    // The centre is worked out before the press, from the latest layout, so a widget that moves or
    // hides in response does not shift the release.
    void tap(const char* name) { tap(centre(object(name))); }

    std::filesystem::path prefs;
    engine::audio::AudioSystem* audio = nullptr;
};

// The shared area must be more than half a pixel in both directions, so rounding at touching edges
// does not count. With a ending at x = 100, a b starting at 99.7 passes as apart (100 > 100.2 is
// false), while one starting at 99 overlaps (100 > 99.5) if the y ranges do too.
bool overlaps(const Rect& a, const Rect& b) {
    return std::min(a.x + a.width, b.x + b.width) > std::max(a.x, b.x) + 0.5f &&
           std::min(a.y + a.height, b.y + b.height) > std::max(a.y, b.y) + 0.5f;
}

// Pixel sizes, two portrait and three landscape, so both orientations and a wide range of canvas
// scales are covered.
const Vec2 kSizes[] = {{360, 640}, {720, 1280}, {1280, 720}, {1920, 1080}, {2560, 1440}};
// The banner's strip along the bottom edge, in canvas units (tools/scenegen: BANNER_H).
constexpr float kBannerStrip = 72;

// Reads the factor at the time of the call, so it has to come after the layout for the current
// resolution. At a factor of 2, the 72 unit banner strip is 144 pixels high.
float canvasScale() { return findObjectOfType<engine::ui::Canvas>()->scaleFactor(); }

// The widgets of a panel: its children, and the children of the safe area it holds.
std::vector<GameObject*> widgetsOf(GameObject& panel) {
    std::vector<GameObject*> out;
    for (Transform* c : panel.transform().children()) {
        GameObject& g = c->gameObject();
        // Only the child's own flag counts, not the panel's, so the widgets of a hidden panel are
        // still returned. A hidden safe area drops out here together with its contents.
        if (!g.activeSelf()) continue;
        // The safe area is a container that spans its widgets, so listing it as a widget would
        // make it overlap all of them. Its direct children stand in for it, and nothing deeper is
        // opened up.
        if (g.getComponent<engine::ui::SafeArea>()) {
            for (Transform* cc : c->children()) {
                if (cc->gameObject().activeSelf()) out.push_back(&cc->gameObject());
            }
        } else {
            out.push_back(&g);
        }
    }
    return out;
}

// Having one of these four components is what makes an object a control here; plain images and
// texts may lie under the banner.
bool interactive(const GameObject& g) {
    return g.getComponent<engine::ui::Button>() || g.getComponent<engine::ui::EventTrigger>() ||
           g.getComponent<GX_TouchRotateSingle>() || g.getComponent<GX_SteeringWheel>();
}

// Walks depth first and appends to out without clearing it. An inactive object ends the walk for
// its whole subtree, while a control does not, so controls nested in other controls are found too.
void collectInteractive(GameObject& g, std::vector<GameObject*>& out) {
    if (!g.activeSelf()) return;
    if (interactive(g)) out.push_back(&g);
    for (Transform* c : g.transform().children()) collectInteractive(c->gameObject(), out);
}

TEST_F(CanvasSceneTest, EveryWidgetFitsTheScreenWithoutOverlapFromSmallPortraitToLargeLandscape) {
    load();
    auto* ui = findObjectOfType<GX_UIManager>();
    ASSERT_NE(ui, nullptr);
    for (Vec2 size : kSizes) {
        Screen::setResolution(static_cast<int>(size.x), static_cast<int>(size.y));
        // Lays the canvas out for the new size without running a frame. It must come before
        // canvasScale() and the rects below, which would otherwise belong to the previous size.
        engine().system<engine::ui::EventSystem>()->layoutAll();
        const float banner = kBannerStrip * canvasScale();
        // The pause panel belongs to its own component and joins only the banner check further
        // down, not the overlap check.
        GameObject* pause = findObjectOfType<GX_PauseMenu>()->panel.get();
        for (GameObject* panel : {ui->menuPanel.get(), ui->ingamePanel.get(), ui->timeOutPanel.get(), ui->killedByPanel.get()}) {
            ASSERT_NE(panel, nullptr);
            std::vector<std::pair<std::string, Rect>> widgets;
            for (GameObject* w : widgetsOf(*panel)) {
                const Rect r = w->getComponent<RectTransform>()->rect();
                const std::string where = panel->name() + "/" + w->name() + " at " +
                                          std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
                // The screen bounds are checked without tolerance, for full-width layers as well.
                EXPECT_GE(r.x, 0) << where;
                EXPECT_GE(r.y, 0) << where;
                EXPECT_LE(r.x + r.width, size.x) << where;
                EXPECT_LE(r.y + r.height, size.y) << where;
                // A layer as wide as the screen is a backdrop or strip that other widgets may rest
                // on, so it is left out of the pairwise check. At 720 pixels, anything narrower
                // than 719.5 is compared.
                if (r.width < size.x - 0.5f) widgets.emplace_back(where, r);  // not a full-width layer
            }
            for (size_t i = 0; i < widgets.size(); ++i) {
                // Starting at i + 1 compares each pair once and never a widget with itself.
                for (size_t j = i + 1; j < widgets.size(); ++j) {
                    EXPECT_FALSE(overlaps(widgets[i].second, widgets[j].second)) << widgets[i].first << " and " << widgets[j].first;
                }
            }
        }
        // Nothing interactive lies under the banner's strip.
        for (GameObject* panel : {ui->menuPanel.get(), ui->ingamePanel.get(), ui->timeOutPanel.get(), ui->killedByPanel.get(), pause}) {
            ASSERT_NE(panel, nullptr);
            std::vector<GameObject*> controls;
            // The walk starts at the panel's children because the panel itself may be hidden, and
            // collectInteractive would then return at once and leave nothing to check.
            for (Transform* c : panel->transform().children()) collectInteractive(c->gameObject(), controls);
            for (GameObject* c : controls) {
                EXPECT_GE(c->getComponent<RectTransform>()->rect().y, banner - 0.5f)
                    << panel->name() << "/" << c->name() << " at " << size.x << "x" << size.y;
            }
        }
    }
}

// The ten labels in the worst spots, on every screen size: all pointing off one edge, all on
// the player's leader, and out toward every corner and edge (under the board, the kills, the
// wheel and the banner). No two labels overlap, none covers the HUD, the board, the wheel or
// the banner's strip, and the player's label is drawn on top.
TEST_F(CanvasSceneTest, LabelsAndPointersNeverOverlapEachOtherOrTheHud) {
    load();
    // The match is started through the real button, so the in-game panel is up and laid out when
    // the labels are measured.
    tap("Play");
    auto* gm = GX_GameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    auto* layout = findObjectOfType<GX_LabelLayout>();
    ASSERT_NE(layout, nullptr);
    std::vector<GX_Indicator*> labels;
    // The labels are taken in child order now and keep these indices, although the layout may
    // reorder the children later. Index 0 stands for the player throughout the test.
    for (Transform* c : layout->transform().children()) labels.push_back(c->gameObject().getComponent<GX_Indicator>());
    ASSERT_EQ(labels.size(), 10u);
    // A leader for every group, bound to its label as the match start does.
    std::vector<GameObject*> leaders;
    for (size_t k = 0; k < labels.size(); ++k) {
        GameObject& leader = scene().createObject("Leader " + std::to_string(k));
        // The record gets its leader and label before setUpIndicator receives it. Record, leader
        // and label share the index k, which the position loop below relies on.
        gm->data[k]->groupLeader = &leader;
        gm->data[k]->indicatorInstance = labels[k];
        labels[k]->setUpIndicator(gm->data[k]);
        leaders.push_back(&leader);
    }
    const Vec3 playerAt(0, 0, 20);
    struct Spot {
        const char* what;
        // Nine positions, one for each leader but the player's.
        std::vector<Vec3> ai;
    };
    // Points far to the side, above or below push labels against the screen edges. The last corner
    // case, at z = -60, lies on the opposite side of the origin from the other points.
    std::vector<Spot> spots = {
        {"all off the left edge", std::vector<Vec3>(9, Vec3(-400, 0, 60))},
        {"all on the player's leader", std::vector<Vec3>(9, playerAt)},
        {"every corner and edge",
         {Vec3(-400, 300, 60), Vec3(400, 300, 60), Vec3(400, -300, 60), Vec3(-400, -300, 60), Vec3(0, 400, 60),
          Vec3(0, -400, 60), Vec3(400, 0, 60), Vec3(-400, 0, 60), Vec3(0, 0, -60)}},
    };
    for (Vec2 size : kSizes) {
        Screen::setResolution(static_cast<int>(size.x), static_cast<int>(size.y));
        for (const Spot& spot : spots) {
            const std::string where = std::string(spot.what) + " at " + std::to_string(static_cast<int>(size.x)) + "x" +
                                      std::to_string(static_cast<int>(size.y));
            leaders[0]->transform().setPosition(playerAt);
            // Leader k takes entry k - 1, so leader 1 uses ai[0] and leader 9 uses ai[8]; leader 0
            // always stays at playerAt.
            for (size_t k = 1; k < leaders.size(); ++k) leaders[k]->transform().setPosition(spot.ai[k - 1]);
            // Frames run here instead of a bare layoutAll(), because moved leaders reach the
            // labels through the per-frame updates.
            frames(2);
            std::vector<Rect> boxes;
            for (GX_Indicator* l : labels) {
                auto* p = l->locationIndicator.get();
                Rect a = p->UiStational->gameObject().getComponent<RectTransform>()->rect();
                Rect b = p->UiRotational->gameObject().getComponent<RectTransform>()->rect();
                // The smallest box round the label's fixed part and its turning pointer. For parts
                // {100, 50, 80, 20} and {170, 40, 20, 20} it is {100, 40, 90, 30}, so an overlap
                // with either part is noticed.
                boxes.push_back(Rect{std::min(a.x, b.x), std::min(a.y, b.y),
                                     std::max(a.x + a.width, b.x + b.width) - std::min(a.x, b.x),
                                     std::max(a.y + a.height, b.y + b.height) - std::min(a.y, b.y)});
            }
            for (size_t i = 0; i < boxes.size(); ++i) {
                const Rect& r = boxes[i];
                EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= size.x && r.y + r.height <= size.y)
                    << "label " << i << " leaves the screen, " << where;
                // The strip is scaled to pixels for the current size; the half pixel allows for
                // rounding.
                EXPECT_GE(r.y, kBannerStrip * canvasScale() - 0.5f) << "label " << i << " over the banner, " << where;
                for (size_t j = i + 1; j < boxes.size(); ++j) {
                    EXPECT_FALSE(overlaps(r, boxes[j])) << "labels " << i << " and " << j << ", " << where;
                }
                // The blockers come from the layout's own list, so a widget added to that list in
                // the scene is checked here without a change to the test.
                for (const auto& blocker : layout->blockers) {
                    EXPECT_FALSE(overlaps(r, blocker->rect())) << "label " << i << " on " << blocker->gameObject().name() << ", " << where;
                }
            }
            // Later siblings are drawn over earlier ones, so the last child is on top. Label 0 was
            // the first child when the vector was filled, so this holds only if the layout has
            // reordered the children.
            EXPECT_EQ(layout->transform().children().back(), &labels[0]->transform()) << "the player's label on top, " << where;
            // The player's label stays right above its leader when nothing is in its way.
            if (spot.what == spots[1].what) {
                // In this case all ten leaders stand on one spot, so the other nine labels have to
                // give way to the player's. The reference point is four units above the leader,
                // projected to pixels.
                const Vec3 head = Camera::main()->worldToScreenPoint(playerAt + Vec3(0, 4, 0));
                const Rect& r = boxes[0];
                EXPECT_LT(std::abs(r.x + r.width / 2 - head.x), 2.0f) << where;
                // Measured from the label's bottom edge and scaled with the canvas, so the allowed
                // distance looks alike on all sizes; the sideways limit above is a plain two
                // pixels.
                EXPECT_LT(std::abs(r.y - head.y), 80 * canvasScale()) << where;
            }
        }
    }
}

TEST_F(CanvasSceneTest, MenuShowsTheNameAndScoreAndItsButtonsWork) {
    load();
    EXPECT_EQ(object("Name").getComponent<engine::ui::Text>()->text, "You");
    EXPECT_EQ(object("Score").getComponent<engine::ui::Text>()->text, "0");

    // Sound: the music source's real volume, heard through the mixer.
    auto* music = findObjectOfType<engine::audio::AudioSource>();
    ASSERT_NE(music, nullptr);
    EXPECT_FLOAT_EQ(music->volume, 0.6f);
    // Mixes 4096 frames of two samples each and returns the loudest absolute sample. Exactly 0
    // means silence, which shows that the volume reaches the output and not just the component's
    // field.
    auto peak = [&] {
        std::vector<float> buffer(2 * 4096);
        audio->mixer().mix(buffer.data(), 4096);
        float m = 0;
        for (float s : buffer) m = std::max(m, std::abs(s));
        return m;
    };
    EXPECT_GT(peak(), 0.0f);
    tap("Sound");
    EXPECT_EQ(music->volume, 0.0f);
    EXPECT_EQ(object("Sound").getComponent<engine::ui::Image>()->sprite, "sound_off");
    EXPECT_EQ(peak(), 0.0f);
    tap("Sound");
    // Switching the sound back on sets full volume; the scene's initial 0.6 is not restored.
    EXPECT_EQ(music->volume, 1.0f);
    EXPECT_EQ(object("Sound").getComponent<engine::ui::Image>()->sprite, "sound_on");
    EXPECT_GT(peak(), 0.0f);

    // Skin: the first frame applied the last record (nothing saved yet); right wraps to 1.
    auto* chooser = findObjectOfType<GX_PlayerMaterialChanger>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->currentIndex, 9);
    tap("Skin Right");
    EXPECT_EQ(chooser->currentIndex, 1);
    // The default of -1 is no valid index, so a 1 here proves that the choice was saved.
    EXPECT_EQ(Settings::getInt("PlayerIndexMat", -1), 1);
    tap("Skin Left");
    // Left from 1 wraps to 9 and not to 0: record 0 is the player's own, which receives the chosen
    // material, so the choice runs from 1 to 9.
    EXPECT_EQ(chooser->currentIndex, 9);
    auto* gm = GX_GameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    // Choosing a skin gives the player's record the material of the chosen record.
    EXPECT_EQ(gm->data[0]->leaderMaterial, gm->data[9]->leaderMaterial);

    tap("Privacy Policy");
    ASSERT_EQ(UrlOpener::requests().size(), 1u);
    // With a start position of 0, rfind can match only at the beginning, so the result is 0
    // exactly when the address starts with the prefix.
    EXPECT_EQ(UrlOpener::requests()[0].rfind("https://", 0), 0u);
}

TEST_F(CanvasSceneTest, PlayStartsTheMatchAndTheDragPadSteersUnderTheWidgets) {
    load();
    Screen::setResolution(720, 1280);
    // The frame lays the canvas out for the new size, so the tap on Play and the wheel's centre
    // use current rects.
    frames(1);
    tap("Play");
    auto* ui = findObjectOfType<GX_UIManager>();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(GX_GameManager::isGameStarted);
    EXPECT_TRUE(Debug::contains("Start Game Called "));
    EXPECT_FALSE(ui->menuPanel->activeSelf());
    EXPECT_TRUE(ui->ingamePanel->activeSelf());

    // A drag on open ground: heading from where the drag began, full length past 28.8 px.
    Input::touchDown(0, Vec2(360, 640));
    frames(1);
    Input::touchMove(0, Vec2(380, 640));  // begins the drag here
    frames(1);
    // The offset from the drag's origin is (0, 60). That is longer than 28.8, so the heading is
    // cut to full length: x = 0, z = 1. Screen y maps to world z.
    Input::touchMove(0, Vec2(380, 700));
    frames(1);
    EXPECT_NEAR(GX_TouchRotateSingle::eulerRotation.x, 0, 1e-5f);
    EXPECT_NEAR(GX_TouchRotateSingle::eulerRotation.z, 1, 1e-5f);
    // The offset is now (-10, 0), shorter than 28.8, so the heading keeps its partial length: x =
    // -10 / 28.8, about -0.347.
    Input::touchMove(0, Vec2(370, 640));
    frames(1);
    EXPECT_NEAR(GX_TouchRotateSingle::eulerRotation.x, -10 / 28.8f, 1e-4f);
    Input::touchUp(0, Vec2(370, 640));
    frames(1);
    // Taken after the finger is lifted, so the comparison at the end covers only what the wheel
    // does.
    const Vec3 heading = GX_TouchRotateSingle::eulerRotation;

    // A circle on the wheel turns the wheel, not the heading.
    GameObject& wheelObject = object("Steering Wheel");
    auto* wheel = wheelObject.getComponent<GX_SteeringWheel>();
    const Vec2 c = centre(wheelObject);
    // The touch starts 60 pixels straight above the centre, the direction from which the wheel
    // measures its angle.
    Input::touchDown(0, c + Vec2(0, 60));
    frames(1);
    // One degree per move: the unsigned angle from screen-up loses at most the half degree on
    // each side of the vertical line it crosses.
    for (int step = 1; step <= 360; ++step) {
        // The half degree offset puts the moves at 0.5, 1.5 and so on up to 359.5, so none falls
        // exactly on the vertical line. Sine for x and cosine for y make the circle start at the
        // top and run clockwise.
        const float a = (static_cast<float>(step) - 0.5f) * kDeg2Rad;
        Input::touchMove(0, c + 60.0f * Vec2(std::sin(a), std::cos(a)));
        frames(1);
    }
    Input::touchUp(0, c + Vec2(0, 60));
    frames(1);
    // A full clockwise turn has to add up to about 360; an angle that wrapped round would end near
    // 0.
    EXPECT_NEAR(wheel->GetAngle(), 360, 1.5f);
    EXPECT_EQ(GX_TouchRotateSingle::eulerRotation, heading);
}

TEST_F(CanvasSceneTest, StartKeyTakesThePlayButtonsPathAndStartsOnce) {
    using engine::input::Key;
    // Down and up both arrive before the frame runs, so this also needs a key press shorter than
    // one frame to be noticed.
    auto press = [&](Key k) {
        Input::keyDown(k);
        Input::keyUp(k);
        frames(1);
    };
    load();
    auto* ui = findObjectOfType<GX_UIManager>();
    ASSERT_NE(ui, nullptr);
    // The position is kept while the menu is still showing, for the later tap on the place where
    // the button was.
    const Vec2 play = centre(object("Play"));
    press(Key::Space);
    EXPECT_TRUE(GX_GameManager::isGameStarted);
    EXPECT_FALSE(ui->menuPanel->activeSelf()) << "the menu hides as on PLAY";
    EXPECT_TRUE(ui->ingamePanel->activeSelf());
    // Neither the key again nor a tap where PLAY was starts the running match a second time.
    press(Key::UpArrow);
    tap(play);
    // Counts the message over the whole test, so 1 means that neither the second key nor the tap
    // logged another start.
    EXPECT_EQ(Debug::count("Start Game Called "), 1);
    // An ended match restarts through its end screen only.
    GX_GameManager::Instance->StopGameByTimeOut();
    frames(1);
    press(Key::Space);
    EXPECT_EQ(Debug::count("Start Game Called "), 1);
    EXPECT_TRUE(ui->timeOutPanel->activeSelf());
    EXPECT_FALSE(ui->ingamePanel->activeSelf());
}

TEST_F(CanvasSceneTest, TimeOutScreenFillsAndRestartBringsBackTheMenu) {
    load();
    tap("Play");
    auto* gm = GX_GameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    // The record is changed before the match is stopped, because stopping fills the rows. A count
    // of 14 is meant to put record 3 in the first row.
    gm->data[3]->GroupCount = 14;
    gm->data[3]->KillCount = 2;
    gm->StopGameByTimeOut();
    frames(1);
    EXPECT_EQ(object("Name 1").getComponent<engine::ui::Text>()->text, "Sunny");
    EXPECT_EQ(object("Size 1").getComponent<engine::ui::Text>()->text, "14");
    EXPECT_EQ(object("Kills 1").getComponent<engine::ui::Text>()->text, "2");

    const int loads = engine().scenesLoaded();
    // The tap's release frame clicks the button and reloads the scene at its end, so the new scene
    // has yet to run its first frame.
    tap(centre(findObjectOfType<GX_TimeOut>()->restartButton->gameObject()));
    EXPECT_EQ(engine().scenesLoaded(), loads + 1);
    // Looked up again because the reload replaced the objects of the old scene; gm must not be
    // used from here on either.
    auto* ui = findObjectOfType<GX_UIManager>();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->menuPanel->activeSelf());
    EXPECT_FALSE(ui->timeOutPanel->activeSelf());
    EXPECT_FALSE(GX_GameManager::isGameEnded);
    // Removes the value saved by the first scene, so the 9 read after the next frame can only have
    // been written by the new one.
    Settings::deleteKey("PlayerIndexMat");
    frames(1);
    EXPECT_EQ(Settings::getInt("PlayerIndexMat", -1), 9) << "the reloaded scene's chooser applied the skin again";
}

TEST_F(CanvasSceneTest, ResultLineGivesThePlaceAndTheOwnRowShowsOutsideTheTopThree) {
    load();
    tap("Play");
    auto* gm = GX_GameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    for (size_t k = 0; k < gm->data.size(); ++k) gm->data[k]->GroupCount = 20 - static_cast<int>(k);  // the player leads
    gm->data[0]->GroupCount = 16;  // fifth: behind records 1 to 4 (19, 18, 17, 16 and the later one wins ties)
    gm->data[0]->KillCount = 3;
    gm->StopGameByTimeOut();
    frames(1);
    auto text = [&](const char* name) { return object(name).getComponent<engine::ui::Text>()->text; };
    EXPECT_EQ(text("Result"), "You placed 5th of 10");
    // The player is outside the top three, so the extra row has to be showing before its texts
    // mean anything.
    ASSERT_TRUE(object("Your Row").activeSelf());
    EXPECT_EQ(text("Own Place"), "5th");
    EXPECT_EQ(text("Own Name"), "You");
    EXPECT_EQ(text("Own Size"), "16");
    EXPECT_EQ(text("Own Kills"), "3");
    // The title, the result line, the table and the restart button keep apart.
    const Rect title = object("Title").getComponent<RectTransform>()->rect();
    const Rect result = object("Result").getComponent<RectTransform>()->rect();
    const Rect own = object("Your Row").getComponent<RectTransform>()->rect();
    EXPECT_FALSE(overlaps(title, result));
    EXPECT_FALSE(overlaps(own, findObjectOfType<GX_TimeOut>()->restartButton->gameObject().getComponent<RectTransform>()->rect()));

    // Winning: "1st place!" and no extra row.
    gm->data[0]->GroupCount = 40;
    // Filling the screen again directly ranks the records anew: 40 now beats the 19 of record 1,
    // so the player moves from fifth to first.
    findObjectOfType<GX_TimeOut>()->TimeOutPanelActivate();
    EXPECT_EQ(text("Result"), "1st place!");
    EXPECT_FALSE(findObjectOfType<GX_TimeOut>()->ownRow->activeSelf());
    // Endings 1, 2 and 3 take st, nd and rd, except for 11, 12 and 13. The exception goes by the
    // last two digits: 111 gives 111th, while 101 gives 101st.
    for (auto [n, s] : {std::pair{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {12, "12th"}, {13, "13th"},
                        {21, "21st"}, {22, "22nd"}, {101, "101st"}, {111, "111th"}}) {
        EXPECT_EQ(GX_TimeOut::ordinal(n), s);
    }
}

TEST_F(CanvasSceneTest, EscOrPPausesAndResumesAndFocusLossShowsThePausePanel) {
    using engine::input::Key;
    auto press = [&](Key k) {
        Input::keyDown(k);
        Input::keyUp(k);
        frames(1);
    };
    load();
    auto* pause = findObjectOfType<GX_PauseMenu>();
    ASSERT_NE(pause, nullptr);
    GameObject& panel = *pause->panel;
    press(Key::Escape);
    EXPECT_FALSE(panel.activeSelf()) << "nothing to pause on the menu";
    tap("Play");
    // Lets the match run for a second, at the fixture's 30 frames a second, before it is paused.
    frames(30);
    press(Key::Escape);
    ASSERT_TRUE(panel.activeSelf());
    EXPECT_EQ(engine::core::Time::timeScale(), 0.0f);
    const std::string clock = object("Time").getComponent<engine::ui::Text>()->text;
    // Two seconds' worth of frames, enough for a running clock to show a different text.
    frames(60);
    EXPECT_EQ(object("Time").getComponent<engine::ui::Text>()->text, clock) << "the match clock stands still";
    // P closes what Escape opened, so either key toggles the pause. Keys have to work while the
    // time scale is 0.
    press(Key::P);
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_EQ(engine::core::Time::timeScale(), 1.0f);

    // Focus loss pauses; the focus coming back leaves the panel up until Resume is pressed.
    engine().applicationFocus(false);
    frames(1);
    EXPECT_TRUE(panel.activeSelf());
    engine().applicationFocus(true);
    frames(1);
    EXPECT_TRUE(panel.activeSelf());
    // The pause panel's sound switch is the menu's: saved.
    tap("Pause Sound");
    EXPECT_EQ(Settings::getInt("SoundOn", -1), 0);
    EXPECT_EQ(findObjectOfType<engine::audio::AudioSource>()->volume, 0.0f);
    // The touch path must not depend on scaled time either, or the panel could not be left by its
    // button.
    tap("Resume");
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_EQ(engine::core::Time::timeScale(), 1.0f);
    press(Key::Escape);
    tap("Quit");
    // Quitting only raises a request on the engine, so the test can go on to its normal teardown.
    EXPECT_TRUE(engine().quitRequested());
}

TEST_F(CanvasSceneTest, ArrowsAndWasdSteerLikeTheDragPad) {
    using engine::input::Key;
    load();
    tap("Play");
    struct Case {
        std::vector<Key> keys;
        Vec3 heading;
    };
    // Two keys together still give a heading of length 1, so each axis gets the square root of
    // 0.5, about 0.707. The A with Down case also mixes the two key sets.
    const float d = std::sqrt(0.5f);
    for (const Case& c : {Case{{Key::RightArrow}, Vec3(1, 0, 0)}, Case{{Key::W}, Vec3(0, 0, 1)},
                          Case{{Key::A, Key::DownArrow}, Vec3(-d, 0, -d)}, Case{{Key::S, Key::D}, Vec3(d, 0, -d)}}) {
        // All keys of a case go down before the frame, so they are read as one direction.
        for (Key k : c.keys) Input::keyDown(k);
        frames(1);
        // The keys are released before the checks, which therefore also show that the heading
        // outlasts the key press. The next case starts with no key held.
        for (Key k : c.keys) Input::keyUp(k);
        frames(1);
        EXPECT_NEAR(GX_TouchRotateSingle::eulerRotation.x, c.heading.x, 1e-5f);
        EXPECT_NEAR(GX_TouchRotateSingle::eulerRotation.z, c.heading.z, 1e-5f);
    }
    // Left and right together cancel out: the heading stays.
    const Vec3 before = GX_TouchRotateSingle::eulerRotation;
    // The last case left a diagonal heading, so a reset to zero by the opposing keys would be
    // noticed.
    Input::keyDown(Key::LeftArrow);
    Input::keyDown(Key::RightArrow);
    frames(1);
    EXPECT_EQ(GX_TouchRotateSingle::eulerRotation, before);
}

}  // namespace
