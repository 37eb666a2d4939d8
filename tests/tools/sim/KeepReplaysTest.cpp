// --keep-replays: which matches of a sweep are kept, and how the option reads.

#include <gtest/gtest.h>

#include "tools/sim/KeepReplays.h"

using namespace sim;
using engine::core::Json;

TEST(KeepReplaysTest, ReadsWorstAndSeedsAndRefusesTheRest) {
    KeepReplays k;
    std::string error;
    ASSERT_TRUE(parseKeepReplays("worst:3,17,42,17", k, error)) << error;
    EXPECT_EQ(k.worst, 3u);
    EXPECT_EQ(k.seeds, (std::vector<uint64_t>{17, 42}));
    for (const char* bad : {"", "worst", "worst:0", "worst:x", "seventeen", "17,,", "-3", "worst:3;17"}) {
        EXPECT_FALSE(parseKeepReplays(bad, k, error)) << bad;
        EXPECT_NE(error.find("--keep-replays"), std::string::npos) << bad << ": " << error;
    }
}

TEST(KeepReplaysTest, TheWorstAreTheTroubledThenTheStrangestThenTheLowerSeed) {
    auto match = [](uint64_t seed, const char* end, int64_t outside, double pinned) {
        return Json{{"seed", seed}, {"end", end}, {"frames_outside_city", outside}, {"max_pinned_seconds", pinned}};
    };
    const std::vector<Json> matches = {
        match(1, "timeout", 0, 1.0),  match(2, "timeout", 0, 4.0),    match(3, "crashed", 0, 0.0),
        match(4, "timeout", 12, 0.0), match(5, "player_dead", 0, 4.0), match(6, "last_group", 0, 0.5),
    };
    struct Case {
        const char* keep;
        std::vector<uint64_t> seeds;
    };
    const Case cases[] = {
        {"worst:1", {3}},
        {"worst:4", {3, 4, 2, 5}},      // equal pinned time: the lower seed first
        {"6,worst:2", {6, 3, 4}},       // named seeds first, then the worst of the others
        {"4,worst:1", {4, 3}},
        {"99,1", {1}},                  // a seed the sweep did not play is left out
        {"worst:100", {3, 4, 2, 5, 1, 6}},
    };
    for (const Case& c : cases) {
        KeepReplays k;
        std::string error;
        ASSERT_TRUE(parseKeepReplays(c.keep, k, error)) << error;
        EXPECT_EQ(chooseReplays(k, matches), c.seeds) << c.keep;
    }
}
