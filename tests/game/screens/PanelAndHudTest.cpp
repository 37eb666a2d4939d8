// The panel switcher, the in-game HUD and the live top-three board, fed by the match
// manager's own standings check.

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/game/screens/ScreensFixture.h"

using namespace engine::core;
using screenstest::Arena;
using screenstest::colourOf;

namespace {

// Changes match records by hand and checks what the panels, the HUD and the board make of them.
// Data flows one way: the manager's periodic standings check sorts the records into
// sortedDataForUI, and the HUD and board copy their lines from there during later frames. A test
// therefore has to run frames after a change before it reads a label. The HUD's panel is also
// activated first, while the match flag is what lets the rows and the time move.
class PanelAndHudTest : public screenstest::ScreensTest {
protected:
    // Starts the match clock for the screens (the flag StartGame sets last) and runs a second
    // of frames, so the standings check has run at least once.
    void runMatch(double seconds = 1.0) {
        GX_GameManager::isGameStarted = true;
        // The fixture's frames are a thirtieth of a second long, so 2.0 seconds makes 60 frames.
        frames(static_cast<int>(seconds * 30));
    }
};

TEST_F(PanelAndHudTest, EndPanelsLeaveExactlyOnePanelShownWhateverWasShownBefore) {
    Arena a = arena();
    // Each of the 16 values is one combination of the four panels, with bit i for panel i: 5 shows
    // panels 0 and 2 and hides 1 and 3.
    for (int before = 0; before < 16; ++before) {
        for (int i = 0; i < 4; ++i) a.panels[i]->setActive((before >> i) & 1);
        a.ui->TimeOut();
        EXPECT_EQ(shown(a), "0010") << "from state " << before;
        // TimeOut() has changed the panels, so the same starting state is set up again for the
        // other route.
        for (int i = 0; i < 4; ++i) a.panels[i]->setActive((before >> i) & 1);
        a.ui->KilledBy();
        EXPECT_EQ(shown(a), "0001") << "from state " << before;
    }
}

TEST_F(PanelAndHudTest, MissingOrDestroyedPanelIsSkippedAndReported) {
    // Holds back the start-up calls, so the reference is already empty when the manager checks its
    // panels and reports the gap.
    scene().suspendLifecycle();
    Arena a = screenstest::buildArena(scene(), 3);
    a.ui->killedByPanel = nullptr;
    scene().resumeLifecycle();
    EXPECT_TRUE(Debug::contains("GX_UIManager has no killedByPanel; that panel is never shown or hidden."));
    EXPECT_EQ(Debug::count("GX_UIManager has no menuPanel; that panel is never shown or hidden."), 0);

    // This panel existed at start-up and goes away afterwards, so both the unset and the destroyed
    // case are met when the panels are switched below.
    scene().destroyImmediate(*a.menuPanel());
    a.ui->KilledBy();
    EXPECT_FALSE(a.ingamePanel()->activeSelf());
    a.ui->TimeOut();
    EXPECT_TRUE(a.timeOutPanel()->activeSelf());
    EXPECT_FALSE(a.killedByPanel()->activeSelf());
}

TEST_F(PanelAndHudTest, BeforeTheMatchHudKeepsEditorTextsAndBoardLinesAreEmpty) {
    Arena a = arena();
    a.ingamePanel()->setActive(true);
    frames(30);
    EXPECT_EQ(a.hudRows[0]->text, "editor row");
    EXPECT_EQ(a.hudTime->text, "editor time");
    // The board clears its lines even before a match, unlike the HUD, and its placeholder shows in
    // their place.
    for (auto* line : a.boardLines) EXPECT_EQ(line->text, "");
    EXPECT_TRUE(a.placeholder->activeSelf());
}

TEST_F(PanelAndHudTest, TenGroupsAtCountOneShowTheLastThreeRecordsInTheirColours) {
    Arena a = arena(10);
    a.ingamePanel()->setActive(true);
    // At equal counts the last record leads, so record 9 is the one whose kills the HUD has to
    // show.
    a.manager->data[9]->KillCount = 4;
    runMatch();
    ASSERT_EQ(a.manager->sortedDataForUI.size(), 10u);
    for (int i = 0; i < 3; ++i) {
        // Ties go to the later record, so rows 0, 1 and 2 show records 9, 8 and 7.
        const int record = 9 - i;
        const std::string expected = "Group " + std::to_string(record) + "  1";
        EXPECT_EQ(a.hudRows[i]->text, expected);
        EXPECT_EQ(a.hudRows[i]->color, colourOf(record));
        EXPECT_EQ(a.boardLines[i]->text, expected);
        EXPECT_EQ(a.boardLines[i]->color, colourOf(record));
    }
    EXPECT_EQ(a.hudKills->text, "4");
    EXPECT_FALSE(a.placeholder->activeSelf());
}

TEST_F(PanelAndHudTest, RowsFollowTheStandingsAndKillsFollowTheLeadingGroup) {
    Arena a = arena(10);
    a.ingamePanel()->setActive(true);
    runMatch();
    a.manager->data[0]->GroupCount = 30;
    a.manager->data[0]->KillCount = 1;
    a.manager->data[4]->GroupCount = 45;
    a.manager->data[4]->KillCount = 3;
    // An empty name leaves just the two separating spaces and the count, so the line reads "  45".
    a.manager->data[4]->LeaderName = "";
    a.manager->data[2]->GroupCount = 30;
    // Another second of frames lets the standings check run again. The order becomes record 4 with
    // 45, then 2 and 0 with 30 each.
    frames(30);
    // Equal counts: the later record first.
    EXPECT_EQ(a.hudRows[0]->text, "  45");
    EXPECT_EQ(a.hudRows[1]->text, "Group 2  30");
    EXPECT_EQ(a.hudRows[2]->text, "Group 0  30");
    EXPECT_EQ(a.hudRows[2]->color, colourOf(0));
    EXPECT_EQ(a.boardLines[0]->text, "  45");
    EXPECT_EQ(a.hudKills->text, "3") << "the leading group's kills, not the player's";
}

TEST_F(PanelAndHudTest, WithTwoLivingGroupsTheThirdLinesKeepTheirLastText) {
    Arena a = arena(10);
    a.ingamePanel()->setActive(true);
    // The first second runs with all ten groups alive, which gives the third line the text it has
    // to keep.
    runMatch();
    const std::string third = a.hudRows[2]->text;
    ASSERT_EQ(third, "Group 7  1");
    for (int k = 2; k < 10; ++k) a.manager->data[k]->isDead = true;
    a.manager->data[0]->GroupCount = 5;
    frames(30);
    // Eliminated groups are left out of the sorted list. With two entries there is nothing to
    // write into the third lines, so they are not touched.
    ASSERT_EQ(a.manager->sortedDataForUI.size(), 2u);
    EXPECT_EQ(a.hudRows[0]->text, "Group 0  5");
    EXPECT_EQ(a.hudRows[1]->text, "Group 1  1");
    EXPECT_EQ(a.hudRows[2]->text, third);
    EXPECT_EQ(a.boardLines[0]->text, "Group 0  5");
    EXPECT_EQ(a.boardLines[2]->text, third);
}

TEST_F(PanelAndHudTest, TimeFollowsTheTimersLabelAndStopsWithTheMatch) {
    Arena a = arena(10);
    a.ingamePanel()->setActive(true);
    runMatch(2.0);
    // Sixty frames take two seconds off a clock that started at one minute.
    EXPECT_EQ(a.timerText->text, "00:58");
    EXPECT_EQ(a.hudTime->text, a.timerText->text);

    a.manager->StopGameByTimeOut();
    // Changed only after the match has stopped, so a row showing 50 would mean that the HUD still
    // follows the records.
    a.manager->data[9]->GroupCount = 50;
    frames(30);
    EXPECT_EQ(a.hudTime->text, "00:58");
    EXPECT_EQ(a.hudRows[0]->text, "Group 9  1") << "rows keep their last values once the match has ended";
}

TEST_F(PanelAndHudTest, HudWithoutManagerOrTimerSaysSoAndWaits) {
    scene().suspendLifecycle();
    Arena a = screenstest::buildArena(scene(), 3);
    scene().resumeLifecycle();
    // Timer and manager are gone before the HUD's panel is activated below, so its search finds
    // neither.
    scene().destroyImmediate(a.timer->gameObject());
    scene().destroyImmediate(a.manager->gameObject());
    a.ingamePanel()->setActive(true);
    // With no manager left to start the match, the flag is set by hand; otherwise the HUD would be
    // idle just because no match is running.
    GX_GameManager::isGameStarted = true;
    frames(30);
    EXPECT_TRUE(Debug::contains("The in-game HUD found no GX_GameManager in the scene; its rows stay as they are."));
    EXPECT_TRUE(Debug::contains("The in-game HUD found no GX_GameTimer in the scene; its time label stays as it is."));
    EXPECT_EQ(a.hudRows[0]->text, "editor row");
    EXPECT_EQ(a.hudTime->text, "editor time");
}

}  // namespace
