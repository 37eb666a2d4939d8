/*
 * Checks that a seed range can be split into shards without losing or repeating a seed, and that
 * the texts for ranges and shards are read strictly. Shards are numbered from 1 up to the shard
 * count.
 */
#include <gtest/gtest.h>

#include <map>

#include "tools/sim/Seeds.h"

using namespace sim;

TEST(SeedsTest, ShardsTogetherCoverEverySeedExactlyOnce) {
    struct Case {
        SeedRange range;
        int shards;
    };
    // Includes ranges smaller than the shard count: {5, 5} in 3 leaves two shards empty.
    const Case cases[] = {{{1, 200}, 1}, {{1, 200}, 7}, {{5, 5}, 3}, {{10, 12}, 5}, {{0, 99}, 100}, {{3, 1002}, 16}};
    for (const Case& c : cases) {
        std::map<uint64_t, int> seen;
        for (int i = 1; i <= c.shards; ++i) {
            uint64_t previous = 0;
            // Needed because a range may start at seed 0, which is not greater than the initial
            // `previous`.
            bool first = true;
            for (uint64_t s : seedsOfShard(c.range, {i, c.shards})) {
                EXPECT_TRUE(first || s > previous) << "shard seeds come in increasing order";
                previous = s;
                first = false;
                ++seen[s];
            }
        }
        // The size catches missing seeds; the loop below catches seeds out of range or dealt
        // twice.
        EXPECT_EQ(seen.size(), c.range.size()) << c.range.first << "-" << c.range.last << " in " << c.shards;
        for (const auto& [seed, times] : seen) {
            EXPECT_GE(seed, c.range.first);
            EXPECT_LE(seed, c.range.last);
            EXPECT_EQ(times, 1) << "seed " << seed;
        }
    }
}

TEST(SeedsTest, ShardsAreBalanced) {
    for (int i = 1; i <= 6; ++i) {
        size_t n = seedsOfShard({1, 200}, {i, 6}).size();
        // 200 = 4 * 33 + 2 * 34, so an even split has no other sizes.
        EXPECT_TRUE(n == 33 || n == 34) << n;
    }
}

TEST(SeedsTest, RangesAndShardsParseOrSayWhatIsWrong) {
    SeedRange r;
    Shard s;
    std::string e;
    ASSERT_TRUE(parseSeedRange("1-200", r, e));
    EXPECT_EQ(r.first, 1u);
    EXPECT_EQ(r.last, 200u);
    // A single number is a range of one seed.
    ASSERT_TRUE(parseSeedRange("42", r, e));
    EXPECT_EQ(r.size(), 1u);
    for (const char* bad : {"", "-", "5-1", "a-b", "1-", "-3", "1-2-3", "1.5-3"}) {
        EXPECT_FALSE(parseSeedRange(bad, r, e)) << bad;
        EXPECT_NE(e.find("--seeds"), std::string::npos);
    }
    ASSERT_TRUE(parseShard("3/8", s, e));
    EXPECT_EQ(s.index, 3);
    EXPECT_EQ(s.count, 8);
    for (const char* bad : {"0/4", "5/4", "1/0", "1", "a/b", "/4", "2/"}) {
        EXPECT_FALSE(parseShard(bad, s, e)) << bad;
        EXPECT_NE(e.find("--shard"), std::string::npos);
    }
}
