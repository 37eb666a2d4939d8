// The game's services as the desktop runs them: the services system built from the shipped
// configuration (embedded backend seeded from assets, house adverts, the bundled feed), driven
// once per frame by the engine.

#include <cstdlib>
#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/services/HouseAdsService.h"
#include "engine/services/InterstitialAd.h"
#include "game/monetisation/ServicesSummary.h"
#include "tests/game/monetisation/ServicesFixture.h"

namespace servicestest {
namespace {

using engine::core::Debug;
using engine::core::GameObject;

class DesktopRunTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        char tmpl[] = "/tmp/throng-svcgame-XXXXXX";
        data_ = mkdtemp(tmpl) ? tmpl : "";
        ASSERT_FALSE(data_.empty());
        const char* old = std::getenv("THRONG_DATA_DIR");
        oldData_ = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("THRONG_DATA_DIR", data_.c_str(), 1);
    }
    void TearDown() override {
        ServicesTest::TearDown();
        if (oldData_) setenv("THRONG_DATA_DIR", oldData_->c_str(), 1);
        else unsetenv("THRONG_DATA_DIR");
        std::error_code ec;
        std::filesystem::remove_all(data_, ec);
    }
    std::string data_;
    std::optional<std::string> oldData_;
};

TEST_F(DesktopRunTest, TheShippedConfigurationRunsAdvertsSwitchAndFeedOffline) {
    auto& system = engine().addSystem<engine::services::ServicesSystem>("assets");
    ASSERT_NE(system.houseAds(), nullptr);
    ASSERT_NE(system.backend(), nullptr);
    EXPECT_TRUE(system.config().loaded());

    GameObject& feedObject = scene().createObject("Feed");
    feedObject.setActive(false);
    auto& feed = feedObject.addComponent<AdManager>();
    feed.IsPortrait = true;
    feedObject.addComponent<XMLReader>();
    feedObject.setActive(true);
    auto& ads = scene().createObject("ADManager").addComponent<GX_ADManager>();
    frames(60);  // two seconds: house adverts load after one, the seeded switch is on
    EXPECT_TRUE(ads.mg.isShowAd);
    ASSERT_TRUE(ads.interstitial && ads.interstitial->isLoaded());
    ads.ShowInterstitial();
    ASSERT_EQ(system.houseAds()->overlay().size(), 1u);
    EXPECT_TRUE(Debug::contains("HandleInterstitialOpened event received"));
    EXPECT_TRUE(system.houseAds()->close());
    EXPECT_TRUE(Debug::contains("HandleInterstitialClosed event received"));

    EXPECT_EQ(feed.AllCommonUrl, "bundled:feed/brindlewick.xml");
    EXPECT_EQ(feed.MgImgList.size(), 4u);
    EXPECT_TRUE(feed.IconLoaded);
    engine::core::Json summary = engine::core::Json::object();
    fillServicesSummary(summary);
    EXPECT_EQ(summary["ads"]["interstitials_shown"], 1);
    EXPECT_EQ(summary["feed"]["portrait"], 4);
    EXPECT_EQ(summary["feed"]["icons"], 3);
    // No identifier of the configuration reaches the log.
    for (const auto& line : Debug::texts()) {
        EXPECT_EQ(line.find("ca-app-pub-"), std::string::npos) << line;
        EXPECT_EQ(line.find(system.config().getString("analytics.appKey")), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace servicestest
