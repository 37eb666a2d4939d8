#include "TestFolder.h"

#include "engine/core/Log.h"
#include "engine/net/NetSettings.h"
#include "engine/services/AdsService.h"
#include "engine/services/CloudBackend.h"
#include "engine/services/DesktopServices.h"
#include "engine/services/HouseAdsService.h"

#include <gtest/gtest.h>

using namespace engine::services;

namespace {

std::string assets() {
    const char* r = std::getenv("THRONG_ROOT");
    return std::string(r ? r : ".") + "/assets";
}

TEST(DesktopServicesTest, ShippedConfigurationRunsOfflineOutOfTheBox) {
    engine::core::Debug::clearMemory();
    throng_test::TestFolder data;
    ServiceConfig config = DesktopServices::loadConfig(assets());
    ASSERT_TRUE(config.loaded());
    EXPECT_TRUE(engine::core::Debug::texts().empty());
    DesktopServices services(config, {assets(), data.path()});
    EXPECT_FALSE(services.usesRestBackend());
    EXPECT_TRUE(data.exists("backend.json"));  // seeded on first run

    std::string switchId = config.getString("backend.switchRecordId");
    std::optional<bool> showAd;
    services.backend().fetchRecord("GameBackground", switchId, [&](BackendResult<RecordReader> r) {
        ASSERT_TRUE(r.ok()) << r.error.message;
        showAd = r.value->getBool("showAD");
    });
    std::optional<size_t> dialogs;
    services.backend().findRecords("DialogInfo", BackendQuery().include("DialogInfoID"),
                                   [&](BackendResult<std::vector<RecordReader>> r) {
                                       if (r.ok()) dialogs = r.value->size();
                                   });

    services.ads().initialize("app");
    auto interstitial = services.ads().createInterstitial("unit");
    interstitial->load(AdRequest{});
    for (int frame = 0; frame < 120 && !(showAd && dialogs && interstitial->isLoaded()); ++frame) services.update(1.0f / 30);
    EXPECT_EQ(showAd, true);
    EXPECT_EQ(dialogs, 1u);
    EXPECT_TRUE(interstitial->isLoaded());
    EXPECT_EQ(services.houseAds().advertCount(), 2u);
}

TEST(DesktopServicesTest, NetSettingsAreClampedToSaneRanges) {
    ServiceConfig c = ServiceConfig::parse(R"({"connectTimeoutMs": 0, "maxRedirects": 1000, "maxBytes": -5,
                                               "allowLoopbackHttp": true})", "inline");
    engine::net::NetSettings s = DesktopServices::netSettings(c);
    EXPECT_EQ(s.connectTimeoutMs, 100);
    EXPECT_EQ(s.maxRedirects, 20);
    EXPECT_EQ(s.maxBytes, 1024u);
    EXPECT_TRUE(s.allowLoopbackHttp);
}

TEST(DesktopServicesTest, RestProviderWithoutAddressFallsBackToTheEmbeddedStore) {
    engine::core::Debug::clearMemory();
    throng_test::TestFolder data;
    ServiceConfig c = ServiceConfig::parse(R"({"backend": {"provider": "rest", "store": "../../escape.json"}})", "inline");
    DesktopServices services(c, {assets(), data.path()});
    EXPECT_FALSE(services.usesRestBackend());
    EXPECT_TRUE(engine::core::Debug::contains(
        "Backend: provider \"rest\" needs \"baseUrl\"; using the embedded store instead."));
    EXPECT_TRUE(data.exists("backend.json"));  // the escaping name was refused
}

}  // namespace
