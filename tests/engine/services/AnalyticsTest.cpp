/*
 * Checks a sink that appends each analytics call to a file as one line of JSON, and a scripted one
 * that keeps the calls in memory. The file is read back and parsed line by line. Trouble with the
 * file is not thrown but logged through Debug, so those tests clear its memory first and then
 * search it.
 */
#include "TestFolder.h"

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/services/JsonLinesAnalytics.h"
#include "engine/services/ScriptedAnalytics.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace engine::services;
using engine::core::Json;

namespace {

// Each line must parse on its own. A newline at the end of the text adds no entry, so two runs of
// two calls give four.
std::vector<Json> lines(const std::string& text) {
    std::vector<Json> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(Json::parse(l));
    return out;
}

TEST(AnalyticsTest, DesktopSinkAppendsJsonLinesWithoutTheKey) {
    throng_test::TestFolder dir;
    const std::string key = "0123456789abcdef01234567";
    for (int run = 0; run < 2; ++run) {  // a second scene start appends again
        JsonLinesAnalytics a(dir.file("data/analytics.jsonl"));
        a.start(key, "Android");
        a.signIn("your name");
    }
    std::string text = dir.read("data/analytics.jsonl");
    // Searching the raw text finds the key in whatever field it might turn up.
    EXPECT_EQ(text.find(key), std::string::npos);
    auto ls = lines(text);
    ASSERT_EQ(ls.size(), 4u);
    EXPECT_EQ(ls[0]["event"], "start");
    EXPECT_EQ(ls[0]["channel"], "Android");
    EXPECT_EQ(ls[0]["appKey"], JsonLinesAnalytics::fingerprint(key));
    EXPECT_EQ(ls[1]["event"], "signIn");
    EXPECT_EQ(ls[1]["userId"], "your name");
    // Comparing the whole object also catches extra fields. The time cannot be predicted, so it is
    // taken from the record itself.
    EXPECT_EQ(ls[2], (Json{{"time", ls[2]["time"]}, {"event", "start"}, {"channel", "Android"}, {"appKey", ls[0]["appKey"]}}));
}

TEST(AnalyticsTest, UnwritableFileIsReportedOnceAndSignInBeforeStartIsIgnored) {
    engine::core::Debug::clearMemory();
    // Linux lets nobody create folders in /proc, so this fails even when the tests run as root.
    JsonLinesAnalytics a("/proc/throng-no-such-dir/analytics.jsonl");
    a.signIn("early");
    EXPECT_TRUE(engine::core::Debug::contains("Analytics: a profile sign-in before start is ignored."));
    a.start("k", "Android");
    a.signIn("x");
    int warnings = 0;
    // Both start and signIn fail to write, yet one warning is allowed. The prefix leaves out the
    // message about the early sign-in.
    for (const auto& l : engine::core::Debug::texts()) warnings += l.rfind("Analytics: /proc/", 0) == 0;
    EXPECT_EQ(warnings, 1);
}

// The warning names the step that failed, not a stale errno of another call.
TEST(AnalyticsTest, TheWarningSaysWhyTheFolderCannotBeMade) {
    throng_test::TestFolder dir;
    // A plain file in the place of a parent folder makes creating the path fail with "Not a
    // directory".
    dir.write("blocker", "a file where the folder should be");
    engine::core::Debug::clearMemory();
    JsonLinesAnalytics a(dir.file("blocker/data/analytics.jsonl"));
    a.start("k", "Android");
    ASSERT_FALSE(engine::core::Debug::texts().empty());
    const std::string w = engine::core::Debug::texts().back();
    EXPECT_NE(w.find("cannot create folder"), std::string::npos) << w;
    EXPECT_NE(w.find("Not a directory"), std::string::npos) << w;
}

TEST(AnalyticsTest, ScriptedAnalyticsRecordsCalls) {
    ScriptedAnalytics a;
    a.start("key", "Android");
    a.signIn("your name");
    ASSERT_EQ(a.calls().size(), 2u);
    EXPECT_EQ(a.calls()[0].second, "Android");
    EXPECT_EQ(a.calls()[1].first, "your name");
}

}  // namespace
