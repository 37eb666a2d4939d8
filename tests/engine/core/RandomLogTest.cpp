/*
 * Checks the seeded random streams and the log's three outputs. The random tests seed first and
 * then draw, so each run repeats exactly and a failure can be reproduced. The log tests write a
 * few lines and compare what memory, the terminal and a file received. Log settings are static, so
 * each log test puts back the ones it changed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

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
    // Nine values over 10000 draws make missing either end practically impossible, and the fixed
    // seed keeps the result the same on every run.
    EXPECT_TRUE(sawMin);
    EXPECT_TRUE(sawMaxMinusOne);
    EXPECT_EQ(Random::range(5, 5), 5);
    // An empty or reversed integer range returns its first argument instead of failing.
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
    // Reversed float bounds still give a value between the two.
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
            // Draws from the second stream at i = 0, 3, ... 18, seven in all, in between the main
            // draws.
            if (withIo && i % 3 == 0) io.push_back(Random::ioRange(0, 1000));
            main.push_back(Random::range(0, 1000));
        }
        return std::pair{main, io};
    };
    const auto [plain, none] = run(5, false);
    const auto [mixed, io] = run(5, true);
    // Equal main sequences show that the seven extra draws took nothing from the main stream.
    EXPECT_EQ(mixed, plain);
    EXPECT_EQ(run(5, true).second, io);
    EXPECT_NE(run(6, true).second, io);
    // Under the same seed the two streams must also differ, so io is compared with the first seven
    // main values.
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

TEST(LogTest, TerminalTakesLinesFromItsLevelUpWhileFileAndMemoryTakeAll) {
    const std::string file = ::testing::TempDir() + "throng-log-levels.txt";
    // Removes any file left by an earlier run, so the whole-file comparison sees only these lines.
    std::remove(file.c_str());
    ASSERT_TRUE(Debug::openFile(file));
    Debug::clearMemory();
    Debug::setStderrLevel(LogLevel::Warning);
    ::testing::internal::CaptureStderr();
    Debug::log("checking");
    Debug::logWarning("low on sound");
    Debug::logError("broken");
    const std::string terminal = ::testing::internal::GetCapturedStderr();
    Debug::setStderrLevel(LogLevel::Info);
    // Closed before it is read back, so all lines have reached the file.
    Debug::closeFile();
    EXPECT_EQ(terminal, "warning: low on sound\nerror: broken\n");
    // Memory keeps the bare text; the level prefix appears only in the terminal and file output.
    EXPECT_EQ(Debug::texts(), (std::vector<std::string>{"checking", "low on sound", "broken"}));
    std::ifstream in(file);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "checking\nwarning: low on sound\nerror: broken\n");
    std::remove(file.c_str());
}
