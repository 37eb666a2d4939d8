// The time-out and killed-by screens: their rows from the final ranking, the eliminating
// group's name, and the restart that reloads the scene with the match state fresh.

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/game/screens/ScreensFixture.h"

using namespace engine::core;
using screenstest::Arena;

namespace {

// Ends matches on a small arena built in code and checks what the time-out and killed-by screens
// show, then follows the restart button through a scene reload. The counts, kills or killer's name
// are written first, a stop method of the match manager then switches the panel and fills it, and
// the texts are read last. In the strings from shown(), each digit is one panel: the third is the
// time-out panel and the fourth the killed-by panel.
class EndScreensTest : public screenstest::ScreensTest {
protected:
    // The three rows as "name/size/kills" lines.
    static std::vector<std::string> rows(const Arena& a) {
        std::vector<std::string> out;
        // A group with 12 members and 2 kills gives "Group 0/12/2", and a row with empty texts
        // gives "//".
        for (int i = 0; i < 3; ++i) out.push_back(a.names[i]->text + "/" + a.ranks[i]->text + "/" + a.kills[i]->text);
        return out;
    }
    // The match manager's time-out route switches to the time-out panel and fills it.
    static void showTimeOut(const Arena& a) { a.manager->StopGameByTimeOut(); }
};

TEST_F(EndScreensTest, TimeOutRowsComeFromTheFinalRanking) {
    // The position in counts and kills is the record's index, while dead lists indices. With
    // counts 7, 7, 2, 7 the three sevens rank as records 3, 1, 0 and record 2 drops out of the
    // rows.
    struct Case {
        const char* what;
        std::vector<int> counts;
        std::vector<int> kills;
        std::vector<int> dead;
        std::vector<std::string> expected;
    } cases[] = {
        {"player leads", {12, 3, 5, 1}, {2, 0, 1, 0}, {}, {"Group 0/12/2", "Group 2/5/1", "Group 1/3/0"}},
        {"equal sizes: the later record first", {7, 7, 2, 7}, {0, 1, 0, 2}, {}, {"Group 3/7/2", "Group 1/7/1", "Group 0/7/0"}},
        {"an eliminated group still ranks by its count", {9, 0, 4, 2}, {0, 0, 0, 1}, {2}, {"Group 0/9/0", "Group 2/4/0", "Group 3/2/1"}},
    };
    for (const Case& c : cases) {
        // Clears the previous case's engine state before a new arena is built, so each case ranks
        // only its own records.
        Engine::reset();
        Arena a = arena(static_cast<int>(c.counts.size()));
        for (size_t k = 0; k < c.counts.size(); ++k) {
            a.manager->data[k]->GroupCount = c.counts[k];
            a.manager->data[k]->KillCount = c.kills[k];
        }
        // The flag is set before the ranking is made, so the last case shows that it does not
        // remove record 2: its count of 4 still takes second place.
        for (int k : c.dead) a.manager->data[static_cast<size_t>(k)]->isDead = true;
        showTimeOut(a);
        EXPECT_EQ(shown(a), "0010") << c.what;
        EXPECT_EQ(rows(a), c.expected) << c.what;
    }
}

TEST_F(EndScreensTest, RowsWithoutAGroupAreEmptiedWhenFewerThanThreeRecords) {
    for (int records : {0, 1, 2}) {
        Engine::reset();
        Arena a = arena(records);
        // Record 1 keeps its starting count of 1. With equal counts it would come first as the
        // later record, so the 6 fixes the order for the two-record case.
        if (records > 0) a.manager->data[0]->GroupCount = 6;
        showTimeOut(a);
        std::vector<std::string> expected = {"//", "//", "//"};
        if (records >= 1) expected[0] = "Group 0/6/0";
        if (records == 2) expected[1] = "Group 1/1/0";
        EXPECT_EQ(rows(a), expected) << records << " records";
    }
}

TEST_F(EndScreensTest, TimeOutWithoutAMatchManagerSaysSoAndKeepsItsRows) {
    Arena a = arena(3);
    // Without the manager its stop methods cannot be used, so the panel is switched and the rows
    // are filled by direct calls below.
    scene().destroyImmediate(a.manager->gameObject());
    a.ui->TimeOut();
    a.timeOut->TimeOutPanelActivate();
    EXPECT_TRUE(Debug::contains("The time-out screen found no match manager; its rows stay as they are."));
    // The text from the arena's set-up is still there, so the rows were neither filled nor
    // emptied.
    EXPECT_EQ(a.names[0]->text, "editor name");
}

TEST_F(EndScreensTest, KilledByShowsTheEliminatingGroupsNameUnchanged) {
    Arena a = arena(3);
    // The name is read when the match stops, so it is set first. The spaces at both ends would
    // reveal any trimming.
    GX_PlayerController::killedBy = "  Crimson Tide 2 ";
    a.manager->StopGameByPlayerDead();
    EXPECT_EQ(shown(a), "0001");
    EXPECT_EQ(a.killedName->text, "  Crimson Tide 2 ");
}

TEST_F(EndScreensTest, RestartReloadsTheSceneAndTheMatchStartsFresh) {
    // Registering a builder under a name lets the arena be loaded, and later reloaded by the
    // restart, without a scene file. Returning true reports success.
    engine().registerSceneBuilder("Arena", [](Scene& s, std::string&) {
        screenstest::buildArena(s, 4);
        return true;
    });
    std::string error;
    ASSERT_TRUE(engine().loadSceneNow("Arena", error)) << error;
    frames(2);

    // One pass for each end screen. The second pass works on a scene that has itself come from a
    // reload.
    for (bool killed : {false, true}) {
        GX_GameManager* before = GX_GameManager::Instance.get();
        ASSERT_NE(before, nullptr);
        // The id is copied because the reload destroys the manager. Comparing ids is also sounder
        // than comparing pointers, as a new object may get the old address.
        const uint64_t beforeId = before->instanceId();
        const int loads = engine().scenesLoaded();
        before->StartGame();
        ASSERT_TRUE(GX_GameManager::isGameStarted);
        // Marks the static counters with values that a fresh match cannot have. They do not belong
        // to any scene object, so the reload alone need not clear them; the check comes after the
        // next StartGame.
        GX_Follower::TotalFollowersCount = 77;
        GX_OnScreenObjsCount::ObjectCount = 5;
        engine::ui::Button* restart = nullptr;
        if (killed) {
            before->StopGameByPlayerDead();
            restart = findObjectOfType<GX_KilledBy>()->restartButton.get();
        } else {
            // Winning by lead ends on the time-out screen too, so its restart button is the one to
            // use.
            before->stopGameByLead();
            restart = findObjectOfType<GX_TimeOut>()->restartButton.get();
        }
        ASSERT_TRUE(GX_GameManager::isGameEnded);
        ASSERT_NE(restart, nullptr);
        restart->click();
        EXPECT_EQ(engine().scenesLoaded(), loads) << "the reload waits for the end of the frame";
        frames(1);

        EXPECT_EQ(engine().scenesLoaded(), loads + 1);
        EXPECT_EQ(scene().name(), "Arena");
        GX_GameManager* after = GX_GameManager::Instance.get();
        ASSERT_NE(after, nullptr);
        EXPECT_NE(after->instanceId(), beforeId);
        EXPECT_FALSE(GX_GameManager::isGameStarted);
        EXPECT_FALSE(GX_GameManager::isGameEnded);
        auto* ui = findObjectOfType<GX_UIManager>();
        ASSERT_NE(ui, nullptr);
        EXPECT_TRUE(ui->menuPanel->activeSelf());
        EXPECT_FALSE(ui->ingamePanel->activeSelf());
        EXPECT_FALSE(ui->timeOutPanel->activeSelf());
        EXPECT_FALSE(ui->killedByPanel->activeSelf());
        EXPECT_EQ(after->data[0]->GroupCount, 1) << "records are rebuilt from the scene";

        after->StartGame();
        EXPECT_EQ(GX_Follower::TotalFollowersCount, 0);
        EXPECT_EQ(GX_OnScreenObjsCount::ObjectCount, 0);
        // Ends and restarts this match as well, so the next pass finds a scene in which no match
        // has started or ended.
        after->StopGameByTimeOut();
        findObjectOfType<GX_TimeOut>()->restartButton->click();
        frames(1);
    }
}

TEST_F(EndScreensTest, RestartOfANamelessSceneIsRefused) {
    // This arena is built directly and not loaded by name, which leaves the scene nameless.
    Arena a = arena(3);
    a.ui->TimeOut();
    frames(1);
    const int loads = engine().scenesLoaded();
    a.timeOutRestart->click();
    frames(1);
    EXPECT_TRUE(Debug::contains("Restart: the running scene has no name, so it cannot be reloaded."));
    EXPECT_EQ(engine().scenesLoaded(), loads);
    // The refused restart leaves the end screen up, with the button still within reach.
    EXPECT_TRUE(a.timeOutPanel()->activeSelf());
}

}  // namespace
