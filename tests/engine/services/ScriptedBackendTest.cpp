/*
 * Drives a scripted backend to show that the test decides what each request gets and when.
 * Requests wait until pump() answers them in order, a scripted failure goes to the next request,
 * and hold() keeps answers back until release().
 */
#include "engine/services/ScriptedBackend.h"

#include <gtest/gtest.h>

using namespace engine::services;
using engine::core::Json;

namespace {

TEST(ScriptedBackendTest, TestDecidesAnswersFailuresAndTiming) {
    ScriptedBackend b;
    b.setRecord("GameBackground", "ThrongSw", Json::parse(R"({"showAD": true})"));
    b.failNext({9015, "network down"});
    std::vector<std::string> seen;
    auto note = [&](BackendResult<RecordReader> r) {
        seen.push_back(r.ok() ? "showAD=" + std::to_string(r.value->getBool("showAD").value_or(false)) : r.error.message);
    };
    b.fetchRecord("GameBackground", "ThrongSw", note);
    b.fetchRecord("GameBackground", "ThrongSw", note);
    EXPECT_TRUE(seen.empty());
    b.pump();
    // failNext covers one request, so the second fetch gets the stored record; std::to_string
    // turns true into 1.
    EXPECT_EQ(seen, (std::vector<std::string>{"network down", "showAD=1"}));
    b.hold(true);
    b.fetchRecord("GameBackground", "ThrongSw", note);
    b.pump();
    EXPECT_EQ(b.waiting(), 1u);  // held: never answered until released
    b.pump();
    EXPECT_EQ(seen.size(), 2u);
    b.release();
    b.pump();
    EXPECT_EQ(seen.size(), 3u);

    RecordWriter w;
    w.put("showPromotion", false);
    b.hold(false);
    b.updateUserRecord("ThrongSw", w, "tok", nullptr);
    b.pump();
    // The three fetches are recorded too, the failed and the held one included, so the update has
    // index 3.
    ASSERT_EQ(b.calls().size(), 4u);
    EXPECT_EQ(b.calls()[3].kind, "updateUser");
    EXPECT_EQ(b.calls()[3].fields, Json::parse(R"({"showPromotion": false})"));
    EXPECT_EQ(b.calls()[3].sessionToken, "tok");
}

}  // namespace
