/*
 * Checks how evaluateGoals() turns a list of match reports into figures and verdicts, and how
 * dropRepeats() thins such a list first. match() builds a report as Json with just the fields
 * these goals need, and goal() picks a result by the start of its text. Each test varies a few
 * matches so that the expected percentage can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "tools/sim/Report.h"

using namespace sim;
using engine::core::Json;

namespace {

// A played-out match: the player's crowd at 0, 10, ..., 40 s (a negative value ends the
// timeline there), its kills, the number of eliminations and how it ended.
Json match(uint64_t seed, std::vector<int> crowd, int kills = 1, int eliminations = 3, const char* end = "timeout",
           double pinned = 0.5, const char* bot = "decent") {
    Json m = {{"seed", seed}, {"bot", bot}, {"end", end}, {"frames_outside_city", 0}, {"max_pinned_seconds", pinned},
              {"followers_spawned", 332}};
    m["eliminations"] = Json::array();
    for (int i = 0; i < eliminations; ++i) m["eliminations"].push_back({{"t", 10 + i}, {"group", 1 + i}, {"x", 0}, {"z", 0}});
    Json timeline = Json::array();
    int last = 0;
    // One point per ten seconds: {0, 5, 10, -1} gives points at 0, 10 and 20 s and leaves `last`
    // at 10. The first group is the player's; the second stays at 1.
    for (size_t i = 0; i < crowd.size() && crowd[i] >= 0; ++i) {
        timeline.push_back({{"t", 10 * i}, {"groups", {{{"c", crowd[i]}}, {{"c", 1}}}}});
        last = crowd[i];
    }
    m["timeline"] = timeline;
    // Group 0 is the player, and its final count repeats the last point of the timeline so that
    // the report agrees with itself.
    m["groups"] = {{{"count", last}, {"kills", kills}}, {{"count", 90}, {"kills", 0}}};
    return m;
}

const GoalResult& goal(const std::vector<GoalResult>& goals, const std::string& starts) {
    for (const GoalResult& g : goals) {
        // A prefix match, so the wording after `starts` may change freely. The reference points
        // into `goals`, so with a temporary vector it must be used within the same expression.
        if (g.goal.rfind(starts, 0) == 0) return g;
    }
    // Static so that a reference can be returned. ADD_FAILURE does not stop the test, so the
    // caller still needs a valid result to read.
    static GoalResult none{"missing", "", false, false};
    ADD_FAILURE() << "no goal starting with " << starts;
    return none;
}

}  // namespace

TEST(GoalsTest, GrowthMeansEveryTenSecondWindowOfTheFirstFortyRises) {
    std::vector<Json> ms = {
        match(1, {0, 5, 10, 20, 30}),    // grows in every window
        match(2, {0, 5, 10, 20, 30}),
        match(3, {0, 5, 10, 20, 30}),
        match(4, {0, 5, 10, 10, 30}),    // stalls from 20 to 30 s
        match(5, {0, 5, 10, -1}, 0, 3, "player_dead"),  // over before 30 s
    };
    auto goals = evaluateGoals(ms);
    // Three of five: match 4 stalls and match 5 ends too early, and both count against the goal.
    EXPECT_EQ(goal(goals, "The bot's crowd grows").figure, "60.0 %");
    EXPECT_FALSE(goal(goals, "The bot's crowd grows").pass);
    // Match 4 now rises in each window and a sixth match rises too, so five of six grow: 83.3 %.
    ms[3] = match(4, {1, 5, 10, 11, 30});
    ms.push_back(match(6, {0, 1, 2, 3, 4}));
    goals = evaluateGoals(ms);
    EXPECT_EQ(goal(goals, "The bot's crowd grows").figure, "83.3 %");
    EXPECT_TRUE(goal(goals, "The bot's crowd grows").pass);
}

TEST(GoalsTest, ThePlayersRiskMustBeRealButNotALottery) {
    // Deaths out of 20 matches: 0 % and 25 % fail, while 5 % and 20 % pass, so the goal is bounded
    // on both sides.
    for (const auto& [dead, pass] : std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {4, true}, {5, false}}) {
        std::vector<Json> ms;
        for (int i = 0; i < 20; ++i) ms.push_back(match(i, {0, 5, 10, 20, 30}, 1, 3, i < dead ? "player_dead" : "timeout"));
        EXPECT_EQ(goal(evaluateGoals(ms), "The player eliminated").pass, pass) << dead << " of 20";
    }
}

TEST(GoalsTest, BrokenMatchesFailTheInvariantsAndStayOutOfTheStatistics) {
    // The crashed and hung reports have no timeline, groups or pinned time, so the statistics must
    // skip them before reading those fields.
    std::vector<Json> ms = {match(1, {0, 5, 10, 20, 30}), match(2, {0, 5, 10, 20, 30}, 1, 3, "timeout", 2.5),
                            {{"seed", 3}, {"bot", "decent"}, {"end", "crash"}, {"frames_outside_city", 0}},
                            {{"seed", 4}, {"bot", "decent"}, {"end", "hang"}, {"frames_outside_city", 0}}};
    ms[0]["frames_outside_city"] = 2;
    auto goals = evaluateGoals(ms);
    EXPECT_FALSE(goal(goals, "No frame with any leader outside").pass);
    // Unlike the statistics, this figure covers all four matches, broken ones included.
    EXPECT_EQ(goal(goals, "No frame with any leader outside").figure, "2 frames in 4 matches");
    EXPECT_EQ(goal(goals, "Every match plays out").figure, "2 of 4 did not");
    // The pinned times are 0.5 and 2.5 s, and one of the two passes the limit.
    EXPECT_EQ(goal(goals, "No leader pinned").figure, "50.0 %") << "of the two played out";
    EXPECT_FALSE(goal(goals, "The casual bot").measured);
}

TEST(GoalsTest, EachBotCountsForItsOwnGoalsAndRepeatsCountOnce) {
    std::vector<Json> ms = {match(1, {0, 5, 10, 20, 30}), match(1, {0, 5, 10, 20, 31}),
                            match(1, {0, 2, 4, 8, 16}, 0, 0, "timeout", 0, "casual"),
                            match(2, {0, 2, 4, 8, 14}, 0, 0, "timeout", 0, "casual")};
    // The second decent match of seed 1 goes. The casual match of seed 1 stays, so a repeat means
    // the same seed and the same bot.
    EXPECT_EQ(dropRepeats(ms), 1u);
    ASSERT_EQ(ms.size(), 3u);
    EXPECT_EQ(ms[0]["groups"][0]["count"], 30) << "the first line of a seed stays";
    auto goals = evaluateGoals(ms);
    // The final crowds of 16 and 14 give 15.0; the decent bot's 30 is not mixed in.
    EXPECT_EQ(goal(goals, "The casual bot").figure, "15.0");
    EXPECT_TRUE(goal(goals, "The casual bot").pass);
    EXPECT_EQ(goal(goals, "At least one elimination").figure, "100.0 %") << "the casual matches have none";
}
