// The skin chooser: wrapping of the index, the first-run and saved choices, the keys, what it
// writes into the player's record and the settings store, and lists too short to choose from.

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/MeshRenderer.h"
#include "tests/game/menu/MenuFixture.h"

using namespace engine::core;
using engine::input::Input;
using engine::input::Key;
using engine::render::Material;

namespace {

// Runs the skin chooser against a small arena whose group records it reads and writes. A test sets
// a saved index if it needs one, builds the scene, then lets frames pass, because the chooser
// wraps, applies and saves its index in a frame and not in the button call. Record 0 is the
// player's own and receives the chosen material, so the choices run from record 1 to the last.
class SkinChooserTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        engine().addSystem<engine::input::InputSystem>();
    }
    // A manager with `records` records and the chooser on a player body.
    GX_PlayerMaterialChanger& chooserScene(int records) {
        // Lifecycle calls are held until the manager is assigned; otherwise the chooser could
        // start without one.
        scene().suspendLifecycle();
        arenaParts = screenstest::buildArena(scene(), records);
        GameObject& player = scene().createObject("Player");
        body = &player.addComponent<engine::render::SkinnedMeshRenderer>();
        auto& c = player.addComponent<GX_PlayerMaterialChanger>();
        c.gxGameMangerInstance = arenaParts.manager;
        scene().resumeLifecycle();
        return c;
    }
    std::vector<GroupRef>& records() { return arenaParts.manager->data; }
    void press(Key k) {
        Input::keyDown(k);
        frames(1);
        Input::keyUp(k);
    }

    screenstest::Arena arenaParts;
    engine::render::SkinnedMeshRenderer* body = nullptr;
};

// With nothing saved the index starts at 0, below the first choice, so it wraps to the last
// record: 9 of 10.
TEST_F(SkinChooserTest, FirstRunWrapsToTheLastRecordAppliesItAndSavesIt) {
    ASSERT_FALSE(Settings::hasKey("PlayerIndexMat"));
    auto& c = chooserScene(10);
    frames(1);
    EXPECT_EQ(c.currentIndex, 9);
    EXPECT_EQ(Settings::getInt("PlayerIndexMat", -1), 9);
    Material* chosen = records()[9]->leaderMaterial.get();
    // Pointers are compared, so a copy with equal values would fail. Record 9 must keep its
    // material too: the choice is shared with record 0, not moved.
    EXPECT_EQ(records()[0]->leaderMaterial.get(), chosen) << "the same material object, not a copy";
    EXPECT_EQ(records()[9]->leaderMaterial.get(), chosen);
    EXPECT_EQ(records()[0]->groupColor, chosen->getColor("_Color"));
    EXPECT_EQ(body->sharedMaterial().get(), chosen);
    EXPECT_TRUE(body->hasOwnMaterial());
}

// Wrapping is no modulo: an index past the end becomes 1 and one below 1 becomes the last record.
// With 10 records 12 gives 1, not 2 or 3, and -4 gives 9. With 2 records only record 1 can be
// chosen, so 3 and -1 both end there.
TEST_F(SkinChooserTest, SavedIndexIsWrappedIntoRangeOnTheFirstFrame) {
    struct Case {
        int records;
        int saved;
        int applied;
    } cases[] = {{10, 12, 1}, {10, 10, 1}, {10, -4, 9}, {10, 0, 9}, {10, 5, 5}, {10, 1, 1}, {4, 7, 1}, {2, 3, 1}, {2, -1, 1}};
    for (const Case& k : cases) {
        Engine::reset();
        Settings::setInt("PlayerIndexMat", k.saved);
        auto& c = chooserScene(k.records);
        frames(1);
        EXPECT_EQ(c.currentIndex, k.applied) << k.saved << " of " << k.records;
        EXPECT_EQ(Settings::getInt("PlayerIndexMat", -1), k.applied) << k.saved << " of " << k.records;
        EXPECT_EQ(records()[0]->leaderMaterial, records()[static_cast<size_t>(k.applied)]->leaderMaterial);
    }
}

// Starts from a saved 1 so that the first step left crosses the lower end: 1 to 0, which wraps to
// 9. The step right then makes 10, which wraps to 1.
TEST_F(SkinChooserTest, ButtonsAndKeysStepAndWrapPastTheEnds) {
    Settings::setInt("PlayerIndexMat", 1);
    auto& c = chooserScene(10);
    frames(1);
    c.leftButton();
    frames(1);
    EXPECT_EQ(c.currentIndex, 9) << "left from record 1 goes to the last";
    c.rightButton();
    frames(1);
    EXPECT_EQ(c.currentIndex, 1) << "right from the last goes to record 1";
    press(Key::E);
    EXPECT_EQ(c.currentIndex, 2);
    press(Key::Q);
    // From 2 the two presses give 1 and then 0, which wraps to 9.
    press(Key::Q);
    EXPECT_EQ(c.currentIndex, 9);
    Input::keyDown(Key::Q);
    Input::keyDown(Key::E);
    frames(1);
    EXPECT_EQ(c.currentIndex, 9) << "Q and E in one frame cancel out";
    EXPECT_EQ(Settings::getInt("PlayerIndexMat", -1), 9);
    EXPECT_EQ(records()[0]->groupColor, screenstest::colourOf(9));
}

// Everything the chooser wrote for its first choice is replaced by hand. Ten idle frames must
// leave the replacements alone, which shows that it writes on a change and not in every frame.
TEST_F(SkinChooserTest, AFrameWithoutAChangeWritesNothing) {
    auto& c = chooserScene(10);
    frames(1);
    // Deleting the key reveals even a save of the same value 9, which comparing the number would
    // miss.
    Settings::deleteKey("PlayerIndexMat");
    auto& other = scene().addAsset(std::make_unique<Material>("Other"));
    records()[0]->leaderMaterial = &other;
    records()[0]->groupColor = Color{0, 0, 0, 1};
    body->setSharedMaterial(&other);
    frames(10);
    EXPECT_EQ(c.currentIndex, 9);
    EXPECT_FALSE(Settings::hasKey("PlayerIndexMat"));
    EXPECT_EQ(records()[0]->leaderMaterial.get(), &other);
    EXPECT_EQ(records()[0]->groupColor, (Color{0, 0, 0, 1}));
    EXPECT_EQ(body->sharedMaterial().get(), &other);
}

TEST_F(SkinChooserTest, TheChoiceSurvivesIntoTheNextRun) {
    {
        auto& c = chooserScene(10);
        frames(1);
        // No frame runs between the four calls, so the wrap sees only the sum 13. Wrapping at each
        // step would end at 4 (9, 1, 2, 3, 4).
        for (int i = 0; i < 4; ++i) c.rightButton();  // 9 -> 13, wraps to 1
        frames(1);
        c.rightButton();
        c.rightButton();
        frames(1);
        ASSERT_EQ(c.currentIndex, 3);
    }
    // A new run: a fresh engine and the store opened again from its folder.
    Engine::reset();
    Settings::open(prefs.string());
    EXPECT_EQ(Settings::getInt("PlayerIndexMat", -1), 3);
    auto& c = chooserScene(10);
    frames(1);
    EXPECT_EQ(c.currentIndex, 3);
    EXPECT_EQ(records()[0]->leaderMaterial, records()[3]->leaderMaterial);
}

// With one record there is only the player's own, and with none not even that, so no index can be
// valid. Six frames give one message, and the saved 4 becomes 5 in memory only.
TEST_F(SkinChooserTest, FewerThanTwoRecordsLeaveTheSkinAndTheSavedIndexAlone) {
    for (int n : {0, 1}) {
        Engine::reset();
        Settings::setInt("PlayerIndexMat", 4);
        auto& c = chooserScene(n);
        Material* before = n ? records()[0]->leaderMaterial.get() : nullptr;
        frames(5);
        c.rightButton();
        frames(1);
        const std::string line = "The skin chooser needs at least two group records but the match has " + std::to_string(n) +
                                 "; the skin stays as it is.";
        EXPECT_EQ(Debug::count(line), 1) << n;
        EXPECT_EQ(c.currentIndex, 5) << "the index moves but is not applied";
        EXPECT_EQ(Settings::getInt("PlayerIndexMat", -1), 4);
        if (n) {
            EXPECT_EQ(records()[0]->leaderMaterial.get(), before);
        }
        EXPECT_EQ(body->sharedMaterial().get(), nullptr);
    }
}

TEST_F(SkinChooserTest, ARecordWithoutAMaterialIsReportedAndNotApplied) {
    auto& c = chooserScene(10);
    Material* own = records()[0]->leaderMaterial.get();
    // Cleared before the first frame, so the first-run wrap lands on the record with the gap.
    records()[9]->leaderMaterial = nullptr;
    frames(3);
    EXPECT_EQ(Debug::count("The skin chooser cannot apply group record 9: the record or its material is missing."), 1);
    EXPECT_EQ(records()[0]->leaderMaterial.get(), own);
    EXPECT_FALSE(Settings::hasKey("PlayerIndexMat"));
    // The index stayed at 9 although nothing was applied, so one step left reaches 8, which can be
    // applied and saved.
    c.leftButton();
    frames(1);
    EXPECT_EQ(records()[0]->leaderMaterial, records()[8]->leaderMaterial);
    EXPECT_EQ(Settings::getInt("PlayerIndexMat", -1), 8);
}

// No frame runs here, so each material seen comes from the direct call and not from the first-run
// choice. The body sits on the chooser's object and the arm on a child; the inactive child and the
// plain mesh renderer must stay bare.
TEST_F(SkinChooserTest, ChangeMaterialDressesOnlyActiveSkinnedMeshesUnderTheChooser) {
    auto& c = chooserScene(3);
    GameObject& player = c.gameObject();
    auto& arm = scene().createObject("Arm", &player.transform()).addComponent<engine::render::SkinnedMeshRenderer>();
    GameObject& hidden = scene().createObject("Hidden", &player.transform());
    auto& hiddenMesh = hidden.addComponent<engine::render::SkinnedMeshRenderer>();
    hidden.setActive(false);
    auto& crown = scene().createObject("Crown", &player.transform()).addComponent<engine::render::MeshRenderer>();
    auto& m = scene().addAsset(std::make_unique<Material>("Skin"));
    c.ChangeMaterial(&m);
    EXPECT_EQ(body->sharedMaterial().get(), &m);
    EXPECT_EQ(arm.sharedMaterial().get(), &m);
    EXPECT_EQ(hiddenMesh.sharedMaterial().get(), nullptr);
    EXPECT_EQ(crown.sharedMaterial().get(), nullptr);
}

// Without a manager there is no record count to wrap against, so the index stays at 0 instead of
// moving to a last record.
TEST_F(SkinChooserTest, ChooserWithoutAMatchManagerSaysSo) {
    GameObject& player = scene().createObject("Player");
    auto& c = player.addComponent<GX_PlayerMaterialChanger>();
    frames(2);
    EXPECT_TRUE(Debug::contains("The skin chooser has no match manager; the skin cannot change."));
    EXPECT_EQ(c.currentIndex, 0);
}

}  // namespace
