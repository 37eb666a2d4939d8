#include "LoopbackServers.h"

#include "engine/net/ScriptedReachability.h"
#include "engine/net/SystemReachability.h"
#include "engine/net/WebClient.h"

#include <gtest/gtest.h>

using namespace engine::net;

namespace {

TEST(ReachabilityTest, ProbeReportsWhetherTheHostAccepts) {
    NetSettings s;
    s.allowLoopbackHttp = true;
    s.connectTimeoutMs = 1000;
    WebClient client(s);
    // The behaviour returns at once and sends nothing, so accepting the connection has to be
    // enough for the host to count as reachable.
    throng_test::RawServer open([](int, const std::atomic<bool>&) {});
    SystemReachability up(client, open.url());
    SystemReachability down(client, "http://127.0.0.1:" + std::to_string(throng_test::closedPort()) + "/");
    EXPECT_EQ(up.status(), Reachability::NotReachable);  // nothing known before the first probe
    up.refresh();
    // Both probes run at the same time on one client; the two statuses must not get mixed up.
    down.refresh();
    ASSERT_TRUE(throng_test::pumpUntil(client, [&] { return !up.probing() && !down.probing(); }));
    EXPECT_EQ(up.status(), Reachability::ViaLocalNetwork);
    EXPECT_EQ(down.status(), Reachability::NotReachable);
}

TEST(ReachabilityTest, ScriptedStatusIsWhatTheTestSets) {
    ScriptedReachability r(Reachability::NotReachable);
    EXPECT_FALSE(r.isReachable());
    r.set(Reachability::ViaCarrierData);
    EXPECT_TRUE(r.isReachable());
    // The scripted version counts refresh calls, so a test can tell whether code under test asked
    // for one.
    r.refresh();
    EXPECT_EQ(r.refreshCount(), 1);
}

}  // namespace
