// The match state hash: a whole autoplay run twice gives the same hash every frame, and each
// part of the gameplay state moves the hash when it changes.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/throng/Bootstrap.h"
#include "app/throng/HeadlessRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/crowd/GX_Follower.h"
#include "game/match/GX_GameManager.h"
#include "game/match/GX_GameTimer.h"
#include "game/registry/MatchStateHash.h"

using namespace game;

namespace {

// The same name gives the same path each time, so whatever an earlier run left there is removed
// first; otherwise old preferences would be read back as part of the starting state.
std::string freshDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("throng-hash-test-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

class MatchStateHashTest : public ::testing::Test {
protected:
    void SetUp() override { engine::core::Debug::setStderr(false); }
    // Runs after a failed ASSERT too, which only leaves the test body. When the autoplay test gets
    // to its end it has already shut down, so shutdown() is called twice in a row there.
    void TearDown() override {
        throng::shutdown();
        engine::core::Debug::setStderr(true);
    }
    // The seed is fixed, so runs made from these options start alike. The caller's name picks the
    // preferences folder.
    throng::Options options(const std::string& prefs) {
        throng::Options o;
        o.headless = true;
        o.seed = 4;
        o.prefsDir = freshDir(prefs);
        o.scene = "Game";
        return o;
    }
};

// Two runs in one process with the same seed but separate preferences folders, so nothing the
// first run saves can reach the second.
TEST_F(MatchStateHashTest, WholeAutoplayRunHashesTheSameEveryFrame) {
    std::vector<std::vector<std::string>> runs;
    for (int run = 0; run < 2; ++run) {
        // bootstrap() starts with Engine::reset(), which starts the process-wide state fresh.
        throng::Options o = options("run" + std::to_string(run));
        o.autoplay = true;
        o.hashEvery = 1;
        std::string error;
        ASSERT_TRUE(throng::bootstrap(o, error)) << error;
        engine::core::Json summary = throng::runHeadless(o);
        ASSERT_EQ(summary["matches"], 2) << "the bot plays a match, restarts, and plays another";
        // hashEvery is 1, so there is one hash per frame; this is what lets index i stand for
        // frame i + 1 below.
        ASSERT_EQ(summary["hashes"].size(), summary["frames"].get<size_t>());
        runs.push_back(summary["hashes"].get<std::vector<std::string>>());
        throng::shutdown();
    }
    // Equal lengths first: the loop indexes both runs by the first one's size.
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) {
        ASSERT_EQ(runs[0][i], runs[1][i]) << "the runs part at frame " << i + 1;
    }
    // The hash follows the match: it keeps changing while agents move.
    size_t changes = 0;
    // Each comparison adds 0 or 1. A constant hash would pass the equality check above, so more
    // than half the frames must differ from the one before: over 500 in a run of 1000.
    for (size_t i = 1; i < runs[0].size(); ++i) changes += runs[0][i] != runs[0][i - 1];
    EXPECT_GT(changes, runs[0].size() / 2);
}

// Takes one digest as the baseline, then changes one thing at a time, checks hash and report, and
// undoes it. No frame runs after the baseline, so the change under test is the only difference.
TEST_F(MatchStateHashTest, EachPartOfTheStateMovesTheHash) {
    throng::Options o = options("parts");
    std::string error;
    ASSERT_TRUE(throng::bootstrap(o, error)) << error;
    auto& engine = engine::core::Engine::instance();
    engine.frame(1.0 / 30);
    GX_GameManager* gm = GX_GameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    gm->StartGame();
    // Two seconds of play, at 30 frames a second.
    for (int i = 0; i < 60; ++i) engine.frame(1.0 / 30);
    // The cases below use followers 3 and 7 and groups 1 and 2, so these sizes must hold before
    // any of them is indexed.
    ASSERT_GT(gm->objList.size(), 20u);
    ASSERT_GE(gm->data.size(), 3u);
    auto* timer = engine::core::findObjectOfType<GX_GameTimer>();
    ASSERT_NE(timer, nullptr);

    // One hasher serves the whole test. Its digest(), its hash() and the free function must agree,
    // since the loop below compares results of the first two with each other.
    MatchStateHasher hasher;
    const MatchStateDigest before = hasher.digest();
    ASSERT_EQ(before.hash, hasher.hash());
    ASSERT_EQ(before.hash, matchStateHash());

    auto follower = [&](size_t i) -> engine::core::GameObject& { return *gm->objList[i].get(); };
    // `undo` must put back exactly what `change` altered, because every case is measured against
    // the same baseline.
    struct Case {
        const char* what;
        const char* reported;  // a word of the difference report
        std::function<void()> change, undo;
    };
    // The lambdas capture these by reference. Two cases share `saved`, which works because each
    // change is undone before the next one runs.
    engine::core::Vec3 saved{};
    GroupRef savedGroup;
    float savedTime = 0;
    // The steps are small on purpose: 1e-4 in position or 0.001 in time must already move the
    // hash. Positions and the timer are restored from a saved copy, not by adding the step back,
    // since float rounding could leave a slightly different value and so a different hash. The
    // counters are whole steps and can simply be counted back.
    const Case cases[] = {
        {"a follower moves a hair", "follower 7",
         [&] {
             saved = follower(7).transform().position();
             follower(7).transform().setPosition(saved + engine::core::Vec3(0, 0, 1e-4f));
         },
         [&] { follower(7).transform().setPosition(saved); }},
        {"a follower changes group", "follower 3",
         [&] {
             auto* f = follower(3).getComponent<GX_Follower>();
             savedGroup = f->data;
             f->data = gm->data[2];
         },
         [&] { follower(3).getComponent<GX_Follower>()->data = savedGroup; }},
        {"a group grows", "count", [&] { ++gm->data[1]->GroupCount; }, [&] { --gm->data[1]->GroupCount; }},
        {"a group kills", "kills", [&] { ++gm->data[2]->KillCount; }, [&] { --gm->data[2]->KillCount; }},
        {"a group dies", "dead", [&] { gm->data[2]->isDead = true; }, [&] { gm->data[2]->isDead = false; }},
        {"a leader moves", "leader at",
         [&] {
             auto& t = gm->data[1]->groupLeader->transform();
             saved = t.position();
             t.setPosition(saved + engine::core::Vec3(0.001f, 0, 0));
         },
         [&] { gm->data[1]->groupLeader->transform().setPosition(saved); }},
        {"the match ends", "match flags", [&] { GX_GameManager::isGameEnded = true; },
         [&] { GX_GameManager::isGameEnded = false; }},
        {"the timer ticks", "timer", [&] {
             savedTime = timer->targetTime;
             timer->targetTime -= 0.001f;
         },
         [&] { timer->targetTime = savedTime; }},
        {"a follower is set up", "followers set up", [&] { ++GX_Follower::TotalFollowersCount; },
         [&] { --GX_Follower::TotalFollowersCount; }},
    };
    for (const Case& c : cases) {
        c.change();
        MatchStateDigest after = hasher.digest();
        // EXPECT, not ASSERT: the test must go on to undo() after a failure, or the static flags
        // and counters would stay changed for the cases that follow.
        EXPECT_NE(after.hash, before.hash) << c.what;
        auto lines = describeDifferences(before, after);
        // The lines are joined because the expected word may stand in any of them; the whole
        // report is then also there for the failure message.
        std::string report;
        for (const auto& l : lines) report += l + "\n";
        EXPECT_NE(report.find(c.reported), std::string::npos) << c.what << ":\n" << report;
        c.undo();
        EXPECT_EQ(hasher.hash(), before.hash) << c.what << ": undone, the hash is back";
    }
    // Compares the full digests once more, so a leftover that the cases' hash checks did not show
    // would be named here.
    EXPECT_TRUE(describeDifferences(before, hasher.digest()).empty());
}

}  // namespace
