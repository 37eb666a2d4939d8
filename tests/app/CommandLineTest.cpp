/*
 * Checks the command-line parser from both sides: one call that sets many options at once,
 * compared field by field along with some defaults, and a table of argument lists that must each
 * be refused with a message.
 */
#include <gtest/gtest.h>

#include "app/throng/CommandLine.h"

using throng::parseCommandLine;

TEST(CommandLineTest, ReadsEveryOption) {
    auto r = parseCommandLine({"--headless", "--autoplay", "--seed", "42", "--duration", "5.5", "--log", "run.log",
                               "--prefs", "/tmp/p", "--frames", "300", "--screenshot", "a.png", "--width", "360",
                               "--height", "640", "--scene", "Game", "--matches", "7", "--threads", "3", "--bot", "casual", "--unpaced"});
    ASSERT_TRUE(r.ok) << r.error;
    const auto& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.autoplay);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_DOUBLE_EQ(*o.duration, 5.5);
    EXPECT_EQ(o.logFile, "run.log");
    EXPECT_EQ(o.prefsDir, "/tmp/p");
    EXPECT_EQ(*o.frames, 300);
    EXPECT_EQ(o.screenshot, "a.png");
    EXPECT_EQ(o.width, 360);
    EXPECT_EQ(o.height, 640);
    EXPECT_EQ(o.scene, "Game");
    EXPECT_EQ(o.matches, 7);
    EXPECT_EQ(o.threads, 3);
    EXPECT_EQ(o.bot, "casual");
    EXPECT_TRUE(o.unpaced);
    EXPECT_FALSE(parseCommandLine({}).options.unpaced);  // the window is paced
    EXPECT_EQ(parseCommandLine({}).options.bot, "decent");
    EXPECT_EQ(parseCommandLine({}).options.threads, 0);  // one per core
}

TEST(CommandLineTest, RefusesMalformedFlags) {
    // Each list breaks one rule: a missing value, a sign or trailing text in a seed, a fraction of
    // a frame, a number out of range (0 or 1e9 seconds, width 8), an unknown name, or a word
    // without dashes. Threads 0 is refused as an argument although 0 is the default; one per core
    // is had by leaving the option out.
    const std::vector<std::vector<std::string>> bad = {
        {"--what"},           {"--seed"},          {"--seed", "-1"},       {"--seed", "1x"},
        {"--duration", "0"},  {"--duration", "nan"}, {"--duration", "1e9"}, {"--frames", "2.5"},
        {"--width", "8"},     {"--log"},           {"headless"},         {"--matches", "0"},
        {"--matches"},        {"--threads", "0"},  {"--threads", "two"},  {"--threads"},
        {"--bot", "expert"},  {"--bot"},
    };
    for (const auto& args : bad) {
        auto r = parseCommandLine(args);
        EXPECT_FALSE(r.ok) << args[0];
        EXPECT_FALSE(r.error.empty());
    }
}
