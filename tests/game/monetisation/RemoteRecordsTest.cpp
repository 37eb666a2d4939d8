// The backend records (switch, promotion, user), the small backend component, the analytics
// start and the services' run summary; hostile backend answers through the REST client.

#include "engine/core/GameObject.h"
#include "engine/services/RestBackend.h"
#include "game/monetisation/AnalyticsStarter.h"
#include "game/monetisation/DialogInfo.h"
#include "game/monetisation/MyGameTable.h"
#include "game/monetisation/ServicesSummary.h"
#include "game/monetisation/Table.h"
#include "game/monetisation/Users.h"
#include "tests/game/monetisation/ServicesFixture.h"

using namespace game;

namespace servicestest {
namespace {

using engine::core::Debug;
using engine::core::Json;
using engine::services::BackendError;
using engine::services::RecordReader;
using engine::services::RecordWriter;

// Checks the record types on their own first, then the components that use them with scripted
// services, and last the ad manager on the real REST client with a loopback server. A value of the
// wrong type must read like a missing key, so a malformed record falls back to the defaults. In
// the component tests the services are installed before any component is made, and with the
// scripted backend one frame brings the answer in. The REST test builds its own services and has
// to poll, because its answers come from another thread.
TEST(RemoteRecords, TheSwitchIsOnOnlyForTheBooleanTrue) {
    const std::pair<Json, bool> cases[] = {
        {Json{{"showAD", true}}, true},   {Json{{"showAD", false}}, false}, {Json::object(), false},
        {Json{{"showAD", "True"}}, false}, {Json{{"showAD", 1}}, false},    {Json{{"showAD", nullptr}}, false},
    };
    for (const auto& [record, on] : cases) {
        // A new Table for each record, so the true read from the first one cannot carry over into
        // the rest.
        Table t;
        t.readFields(RecordReader(record));
        EXPECT_EQ(t.isShowAd, on) << record.dump();
    }
}

TEST(RemoteRecords, ThePromotionRecordReadsEveryKeyAndDefaultsTheMissingOnes) {
    DialogInfo d;
    d.readFields(RecordReader(Json{{"objectId", "PromoDlg"}, {"gpID", "org.throng.game"}, {"infoTitle", "More"},
                                   {"infoUrl", "https://cdn.example/p.png"}, {"isShow", true},
                                   {"DialogInfoID", {{"__type", "Object"}, {"className", "DialogInfo"}, {"objectId", "X"}}}}));
    // The nested DialogInfoID object has an objectId of its own, "X", which must not replace the
    // outer one.
    EXPECT_EQ(d.objectId, "PromoDlg");
    EXPECT_EQ(d.gpID, "org.throng.game");
    EXPECT_EQ(d.infoTitle, "More");
    EXPECT_EQ(d.infoUrl, "https://cdn.example/p.png");
    EXPECT_TRUE(d.isShow);
    EXPECT_FALSE(d.isForced);  // no key: a close button
    DialogInfo empty;
    // A number as title and a text as flag count as missing, so they give the same defaults as no
    // key at all.
    empty.readFields(RecordReader(Json{{"infoTitle", 3}, {"isForced", "yes"}}));
    EXPECT_EQ(empty.infoTitle, "");
    EXPECT_FALSE(empty.isShow);
    EXPECT_FALSE(empty.isForced);
}

TEST(RemoteRecords, AUserAlwaysWritesThePromotionOff) {
    for (std::optional<bool> flag : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
        Users u;
        u.isShowVedio = flag;
        u.username = "player";
        // Set so that the comparison below would fail if write let the token into the record.
        u.sessionToken = "secret-token";
        RecordWriter w;
        u.write(w, false);
        // The whole object is compared: the flag comes out false for true, false and unset alike,
        // and no other key may appear.
        EXPECT_EQ(w.fields(), (Json{{"username", "player"}, {"showPromotion", false}}));
    }
    Users read;
    // Reading, unlike writing, follows the record.
    read.readFields(RecordReader(Json{{"showPromotion", true}}));
    EXPECT_EQ(read.isShowVedio, std::optional<bool>(true));
    // The same object is read again, so a text in place of the flag has to clear the earlier true
    // rather than leave it standing.
    read.readFields(RecordReader(Json{{"showPromotion", "no"}}));
    EXPECT_EQ(read.isShowVedio, std::nullopt);
}

using BackendComponentTest = ServicesTest;

TEST_F(BackendComponentTest, UpdateUserSendsThePromotionOffAndLogsTheAnswer) {
    install();
    auto& table = scene().createObject("Backend").addComponent<MyGameTable>();
    frames(1);
    table.updateuser();
    frames(1);
    // Exactly one call, so the component sent nothing by itself in the frame before.
    ASSERT_EQ(backend->calls().size(), 1u);
    const auto& call = backend->calls()[0];
    EXPECT_EQ(call.kind, "updateUser");
    // The id is the switchRecordId of the test configuration.
    EXPECT_EQ(call.objectId, "ThrongSw");
    EXPECT_EQ(call.fields, (Json{{"showPromotion", false}}));
    EXPECT_TRUE(Debug::contains("保存成功, @2024-01-01 00:00:00"));

    // The failure applies to the next call only. The log line carries the message but is not
    // checked for the code.
    backend->failNext(BackendError{206, "User cannot be altered without sessionToken Error."});
    table.updateuser();
    frames(1);
    EXPECT_TRUE(Debug::contains("保存失败, 失败原因为： User cannot be altered without sessionToken Error."));
}

TEST_F(BackendComponentTest, FetchingTheSwitchLogsOnlyFailures) {
    install();
    backend->setRecord("GameBackground", "ThrongSw", {{"showAD", true}});
    auto& table = scene().createObject("Backend").addComponent<MyGameTable>();
    frames(1);
    // Drops what was logged during the start, so that the next check sees only what the fetch
    // itself writes.
    Debug::clearMemory();
    table.getRecoard();
    frames(1);
    EXPECT_TRUE(Debug::texts().empty());
    // With the record gone, the same fetch turns into a failure.
    backend->removeRecord("GameBackground", "ThrongSw");
    table.getRecoard();
    frames(1);
    EXPECT_TRUE(Debug::contains("查询失败, 失败原因为： object not found for ThrongSw"));
    EXPECT_EQ(backend->calls().back().table, "GameBackground");
}

TEST_F(BackendComponentTest, AnalyticsStartsWithTheKeyAndTheAndroidChannelOnEveryStart) {
    install();
    scene().createObject("Analytics").addComponent<AnalyticsStarter>();
    frames(1);
    ASSERT_EQ(analytics->calls().size(), 2u);
    EXPECT_EQ(analytics->calls()[0].what, "start");
    // Same text as the appKey in the test configuration; the two have to change together.
    EXPECT_EQ(analytics->calls()[0].first, "0123456789abcdef01234567");
    EXPECT_EQ(analytics->calls()[0].second, "Android");
    EXPECT_EQ(analytics->calls()[1].what, "signIn");
    EXPECT_EQ(analytics->calls()[1].first, "your name");
    scene().createObject("Analytics again").addComponent<AnalyticsStarter>();
    frames(1);
    // Each new component makes both calls again: two and two are four.
    EXPECT_EQ(analytics->calls().size(), 4u);
    // The key must not turn up in any log line.
    for (const auto& line : Debug::texts()) EXPECT_EQ(line.find("0123456789abcdef01234567"), std::string::npos);
}

TEST_F(BackendComponentTest, HostileOrBrokenSwitchAnswersAreOneLogLineAndChangeNothing) {
    // Atomic because the server's thread reads them while the test changes them.
    std::atomic<bool> good{true};
    std::atomic<int> mode{0};
    LoopbackServer server;
    server.routes().Get(R"(/1/classes/GameBackground/ThrongSw)", [&](const httplib::Request&, httplib::Response& res) {
        if (good) {
            res.set_content(R"({"objectId": "ThrongSw", "showAD": true})", "application/json");
        } else if (mode == 0) {
            // The brackets balance, so this is well-formed, but 100000 levels deep. A parser that
            // calls itself for each level could run out of stack.
            res.set_content(std::string(100000, '[') + std::string(100000, ']'), "application/json");
        } else if (mode == 1) {
            res.set_content("<html>not json</html>", "text/html");
        } else if (mode == 2) {
            // Valid JSON with the switch on, padded by 9437184 characters. Accepting it would
            // leave the switch as it is, so only the failure line tells that it was refused.
            res.set_content("{\"showAD\": true, \"pad\": \"" + std::string(9u << 20, 'x') + "\"}", "application/json");
        } else {
            res.status = 500;
            res.set_content(R"({"code": 1, "error": "internal error"})", "application/json");
        }
    });
    server.start();
    // Put together by hand because install would put in the scripted backend.
    engine::services::ServicesSystem::Parts parts;
    engine::net::NetSettings net;
    net.allowLoopbackHttp = true;
    net.totalTimeoutMs = 5000;
    parts.web = std::make_unique<engine::net::WebClient>(net);
    engine::services::RestBackendConfig rc;
    rc.baseUrl = server.url("/1");
    rc.applicationId = "app";
    rc.clientKey = "key";
    // The backend uses the web client held by the same Parts. Moving Parts moves only the owning
    // pointers, so the client stays at its address.
    parts.backend = std::make_unique<engine::services::RestBackend>(*parts.web, rc);
    engine().addSystem<engine::services::ServicesSystem>(
        engine::services::ServiceConfig::parse(kTestConfig, "test configuration"), std::move(parts), "assets");

    auto& m = scene().createObject("ADManager").addComponent<GX_ADManager>();
    frames(1);
    // The switch must first be on. Otherwise the later checks could not tell an unchanged value
    // from one that was never set.
    ASSERT_TRUE(runUntil([&] { return m.mg.isShowAd; }));
    good = false;
    for (int k = 0; k < 4; ++k) {
        mode = k;
        SCOPED_TRACE(k);
        // Cleared before the request, so the first line to appear belongs to this answer.
        Debug::clearMemory();
        m.GetRecoard();
        ASSERT_TRUE(runUntil([&] { return !Debug::texts().empty(); }));
        int failures = 0;
        // rfind with position 0 matches only at the start of the line, and each match adds one.
        for (const auto& line : Debug::texts()) failures += line.rfind("查询失败, 失败原因为： ", 0) == 0;
        EXPECT_EQ(failures, 1);
        EXPECT_TRUE(m.mg.isShowAd);
    }
}

TEST_F(BackendComponentTest, TheSummaryReportsAdvertsPromotionAndFeed) {
    install();
    backend->setRecord("GameBackground", "ThrongSw", {{"showAD", true}});
    auto& m = scene().createObject("ADManager").addComponent<GX_ADManager>();
    frames(1);
    // Completes the loads already requested, so that there are adverts to show.
    for (auto& u : ads->loading()) ads->finishLoad(*u);
    m.ShowInterstitial();
    m.ShowRewardBasedVideo();
    Json summary = Json::object();
    fillServicesSummary(summary);
    EXPECT_EQ(summary["ads"]["interstitial_requests"], 1);
    EXPECT_EQ(summary["ads"]["interstitials_shown"], 1);
    EXPECT_EQ(summary["ads"]["rewarded_shown"], 1);
    EXPECT_EQ(summary["ads"]["switch_on"], true);
    EXPECT_EQ(summary["ads"]["banner_showing"], true);
    // The application never gained focus in this test, so no promotion query was sent.
    EXPECT_EQ(summary["promotion"]["requested"], false);
    // No feed manager exists in this scene.
    EXPECT_TRUE(summary["feed"].is_null());
}

}  // namespace
}  // namespace servicestest
