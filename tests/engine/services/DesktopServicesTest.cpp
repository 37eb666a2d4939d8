/*
 * Builds the desktop services from a configuration and two folders, one for assets and one for
 * data, and checks what they fall back on when either is unusable. Backend answers and ad loads
 * arrive while update is called frame after frame, so a test has to keep calling it until they are
 * in. Problems are reported as log lines, which is why the tests clear the Debug memory before the
 * step they check.
 */
#include "TestFolder.h"

#include "engine/core/Log.h"
#include "engine/net/NetSettings.h"
#include "engine/services/AdsService.h"
#include "engine/services/CloudBackend.h"
#include "engine/services/DesktopServices.h"
#include "engine/services/HouseAdsService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace engine::services;

namespace {

std::string assets() {
    // Without THRONG_ROOT the assets are looked up from the working directory, so the tests must
    // then run from the project root.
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
    // Empty means no answer yet, so an answer of false would also end the wait below.
    std::optional<bool> showAd;
    services.backend().fetchRecord("GameBackground", switchId, [&](BackendResult<RecordReader> r) {
        // A failed ASSERT leaves only this callback. showAd then stays empty and the check after
        // the loop fails too.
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
    // Waits at most 120 frames of 1/30 s, which is 4 simulated seconds, and stops as soon as all
    // three answers are in.
    for (int frame = 0; frame < 120 && !(showAd && dialogs && interstitial->isLoaded()); ++frame) services.update(1.0f / 30);
    EXPECT_EQ(showAd, true);
    EXPECT_EQ(dialogs, 1u);
    EXPECT_TRUE(interstitial->isLoaded());
    // This count and the single dialog above describe the shipped data, so they change along with
    // it.
    EXPECT_EQ(services.houseAds().advertCount(), 2u);
}

// A data folder that cannot be checked (a symlink loop, a file in the way) costs the store, not
// the game: one warning and the services run.
TEST(DesktopServicesTest, UnusableDataFolderWarnsAndGoesOn) {
    throng_test::TestFolder dir;
    // Two links that point at each other can never be resolved, so even asking whether the path
    // exists is an error.
    std::filesystem::create_symlink(dir.file("loop-b"), dir.file("loop-a"));
    std::filesystem::create_symlink(dir.file("loop-a"), dir.file("loop-b"));
    dir.write("file", "x");
    for (const std::string& data : {dir.file("loop-a/throng"), dir.file("file/throng")}) {
        engine::core::Debug::clearMemory();
        ServiceConfig config = DesktopServices::loadConfig(assets());
        std::unique_ptr<DesktopServices> services;
        ASSERT_NO_THROW(services = std::make_unique<DesktopServices>(config, DesktopServices::Folders{assets(), data}));
        bool warned = false;
        for (const auto& t : engine::core::Debug::texts()) warned |= t.rfind("Backend store", 0) == 0;
        EXPECT_TRUE(warned) << data;
    }
}

TEST(DesktopServicesTest, NetSettingsAreClampedToSaneRanges) {
    ServiceConfig c = ServiceConfig::parse(R"({"connectTimeoutMs": 0, "maxRedirects": 1000, "maxBytes": -5,
                                               "allowLoopbackHttp": true})", "inline");
    engine::net::NetSettings s = DesktopServices::netSettings(c);
    EXPECT_EQ(s.connectTimeoutMs, 100);
    EXPECT_EQ(s.maxRedirects, 20);
    // The -5 has to be clamped while it is still signed; as an unsigned number it would be huge
    // and pass the lower limit.
    EXPECT_EQ(s.maxBytes, 1024u);
    EXPECT_TRUE(s.allowLoopbackHttp);
}

TEST(DesktopServicesTest, RestProviderWithoutAddressFallsBackToTheEmbeddedStore) {
    engine::core::Debug::clearMemory();
    throng_test::TestFolder data;
    // Two settings are unusable here, a rest provider with no address and a store name that climbs
    // out of the data folder, and each has its own fallback.
    ServiceConfig c = ServiceConfig::parse(R"({"backend": {"provider": "rest", "store": "../../escape.json"}})", "inline");
    DesktopServices services(c, {assets(), data.path()});
    EXPECT_FALSE(services.usesRestBackend());
    EXPECT_TRUE(engine::core::Debug::contains(
        "Backend: provider \"rest\" needs \"baseUrl\"; using the embedded store instead."));
    EXPECT_TRUE(data.exists("backend.json"));  // the escaping name was refused
}

}  // namespace
