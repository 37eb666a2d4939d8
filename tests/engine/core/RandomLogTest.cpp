#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "tests/support/EngineFixture.h"

using namespace engine::core;

namespace {

TEST(RandomTest, IntegerRangeIsHalfOpenAndCoversItsBounds) {
    Random::initState(42);
    bool sawMin = false, sawMaxMinusOne = false;
    for (int i = 0; i < 10000; ++i) {
        int v = Random::range(1, 10);
        ASSERT_GE(v, 1);
        ASSERT_LT(v, 10);
        sawMin |= v == 1;
        sawMaxMinusOne |= v == 9;
    }
    EXPECT_TRUE(sawMin);
    EXPECT_TRUE(sawMaxMinusOne);
    EXPECT_EQ(Random::range(5, 5), 5);
    EXPECT_EQ(Random::range(5, 3), 5);
    EXPECT_EQ(Random::range(0, 1), 0);
}

TEST(RandomTest, FloatRangeIncludesBothEnds) {
    Random::initState(7);
    for (int i = 0; i < 10000; ++i) {
        float v = Random::range(-2.0f, 3.0f);
        ASSERT_GE(v, -2.0f);
        ASSERT_LE(v, 3.0f);
    }
    EXPECT_EQ(Random::range(1.5f, 1.5f), 1.5f);
    float v = Random::range(3.0f, -2.0f);
    EXPECT_TRUE(v >= -2.0f && v <= 3.0f);
}

TEST(RandomTest, SameSeedSameSequenceOtherSeedOther) {
    auto draw = [](uint64_t seed) {
        Random::initState(seed);
        std::vector<int> v;
        for (int i = 0; i < 20; ++i) v.push_back(Random::range(0, 1000));
        return v;
    };
    EXPECT_EQ(draw(1), draw(1));
    EXPECT_NE(draw(1), draw(2));
}

TEST(RandomTest, TheIoStreamIsSeededAlikeAndNeverShiftsTheMainOne) {
    auto run = [](uint64_t seed, bool withIo) {
        Random::initState(seed);
        std::vector<int> main, io;
        for (int i = 0; i < 20; ++i) {
            if (withIo && i % 3 == 0) io.push_back(Random::ioRange(0, 1000));
            main.push_back(Random::range(0, 1000));
        }
        return std::pair{main, io};
    };
    const auto [plain, none] = run(5, false);
    const auto [mixed, io] = run(5, true);
    EXPECT_EQ(mixed, plain);
    EXPECT_EQ(run(5, true).second, io);
    EXPECT_NE(run(6, true).second, io);
    EXPECT_NE(std::vector<int>(plain.begin(), plain.begin() + static_cast<long>(io.size())), io);
}

TEST(LogTest, MemorySinkKeepsExactLines) {
    Debug::setStderr(false);
    Debug::clearMemory();
    Debug::log("Start Game Called ");
    Debug::logError("boom");
    Debug::log("Start Game Called ");
    EXPECT_EQ(Debug::count("Start Game Called "), 2);
    EXPECT_FALSE(Debug::contains("Start Game Called"));  // the trailing blank matters
    auto lines = Debug::lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].level, LogLevel::Error);
    EXPECT_EQ(lines[1].text, "boom");
    Debug::setStderr(true);
}

}  // namespace
