// The game's services as the desktop runs them: the services system built from the shipped
// configuration (embedded backend seeded from assets, house adverts, the bundled feed), driven
// once per frame by the engine.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/GameObject.h"
#include "engine/services/HouseAdsService.h"
#include "engine/services/InterstitialAd.h"
#include "game/monetisation/HouseAdOverlay.h"
#include "game/monetisation/_TipsAD.h"
#include "game/monetisation/ServicesSummary.h"
#include "tests/game/monetisation/ServicesFixture.h"

using namespace game;

namespace servicestest {
namespace {

using engine::core::Debug;
using engine::core::GameObject;

// Runs the services system built from the assets folder, with THRONG_DATA_DIR pointing to a fresh
// temporary folder for each test. The tests let frames pass, 30 to a second, until house adverts
// are loaded and seeded answers are in, then ask for adverts or give focus as the game does. The
// first ad moment of a session shows nothing, so a test that wants an advert must ask, wait and
// ask again. The assets path is relative, so the working directory must be the one that holds it.
class DesktopRunTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        char tmpl[] = "/tmp/throng-svcgame-XXXXXX";
        // mkdtemp fills in the X characters in place, hence the writable array, and returns null
        // on failure, which becomes the empty name checked next.
        data_ = mkdtemp(tmpl) ? tmpl : "";
        ASSERT_FALSE(data_.empty());
        const char* old = std::getenv("THRONG_DATA_DIR");
        // Copied at once, since setenv may invalidate the pointer from getenv. An unset variable
        // is kept apart from an empty one so that TearDown can restore either.
        oldData_ = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("THRONG_DATA_DIR", data_.c_str(), 1);
    }
    void TearDown() override {
        ServicesTest::TearDown();
        if (oldData_) setenv("THRONG_DATA_DIR", oldData_->c_str(), 1);
        else unsetenv("THRONG_DATA_DIR");
        std::error_code ec;
        // With the error code a failed removal is ignored and does not throw out of the teardown.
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
    // Kept inactive until the reader is added and the orientation set, so that both components
    // wake up with the object complete.
    feedObject.setActive(false);
    auto& feed = feedObject.addComponent<AdManager>();
    feed.IsPortrait = true;
    feedObject.addComponent<XMLReader>();
    feedObject.setActive(true);
    auto& ads = scene().createObject("ADManager").addComponent<GX_ADManager>();
    frames(60);  // two seconds: house adverts load after one, the seeded switch is on
    EXPECT_TRUE(ads.mg.isShowAd);
    ASSERT_TRUE(ads.interstitial && ads.interstitial->isLoaded());
    ASSERT_TRUE(ads.rewardBasedVideo && ads.rewardBasedVideo->isLoaded());
    EXPECT_EQ(feed.AllCommonUrl, "bundled:feed/brindlewick.xml");
    EXPECT_EQ(feed.MgImgList.size(), 4u);
    EXPECT_TRUE(feed.IconLoaded);
    engine::core::Json early = engine::core::Json::object();
    fillServicesSummary(early);
    EXPECT_EQ(early["feed"]["portrait"], 4);
    EXPECT_EQ(early["feed"]["icons"], 3);
    // The session's first match end (interstitial, then rewarded video): no full-screen advert.
    ads.ShowInterstitial();
    ads.ShowRewardBasedVideo();
    EXPECT_TRUE(system.houseAds()->overlay().empty());
    EXPECT_EQ(system.houseAds()->showsDeclined(), 2);
    // 30 * 40 is 1200 frames, or 40 seconds, enough for the service to allow an advert again.
    frames(30 * 40);  // a later match end: one advert, the interstitial
    ads.ShowInterstitial();
    ads.ShowRewardBasedVideo();
    // Both were asked for, but the interstitial came first and the rewarded video does not open on
    // top of it.
    ASSERT_EQ(system.houseAds()->overlay().size(), 1u);
    EXPECT_EQ(system.houseAds()->overlay()[0].format, engine::services::AdFormat::Interstitial);
    EXPECT_TRUE(Debug::contains("HandleInterstitialOpened event received"));
    EXPECT_TRUE(system.houseAds()->close());
    EXPECT_TRUE(Debug::contains("HandleInterstitialClosed event received"));

    engine::core::Json summary = engine::core::Json::object();
    fillServicesSummary(summary);
    EXPECT_EQ(summary["ads"]["interstitials_shown"], 1);
    // No identifier of the configuration reaches the log.
    for (const auto& line : Debug::texts()) {
        EXPECT_EQ(line.find("ca-app-pub-"), std::string::npos) << line;
        // A search for an empty text matches at 0, so this also fails if the app key is not
        // configured.
        EXPECT_EQ(line.find(system.config().getString("analytics.appKey")), std::string::npos) << line;
    }
}

// The panel follows the service from frame to frame, so the test runs one after showing and one
// after closing. The click must reach the service itself, whose overlay list is empty afterwards.
TEST_F(DesktopRunTest, TheHouseAdvertOverlayMirrorsTheServiceAndItsCloseControlClosesIt) {
    auto& system = engine().addSystem<engine::services::ServicesSystem>("assets");
    GameObject& root = scene().createObject("House Adverts");
    root.setActive(false);
    auto& overlay = root.addComponent<HouseAdOverlay>();
    GameObject& panel = scene().createObject("Panel", &root.transform());
    auto& picture = scene().createObject("Picture", &panel.transform()).addComponent<engine::ui::RawImage>();
    auto& title = scene().createObject("Title", &panel.transform()).addComponent<engine::ui::Text>();
    auto& reward = scene().createObject("Reward", &panel.transform()).addComponent<engine::ui::Text>();
    auto& close = scene().createObject("Close", &panel.transform()).addComponent<engine::ui::Button>();
    overlay.panel = &panel;
    overlay.picture = &picture;
    overlay.title = &title;
    overlay.rewardText = &reward;
    overlay.closeButton = &close;
    root.setActive(true);
    EXPECT_FALSE(panel.activeSelf());

    auto& ads = scene().createObject("ADManager").addComponent<GX_ADManager>();
    frames(60);
    ASSERT_TRUE(ads.rewardBasedVideo && ads.rewardBasedVideo->isLoaded());
    ads.ShowRewardBasedVideo();  // the session's first ad moment shows nothing
    EXPECT_FALSE(panel.activeSelf());
    frames(30 * 11);
    ads.ShowRewardBasedVideo();
    frames(1);
    ASSERT_TRUE(panel.activeSelf());
    ASSERT_NE(picture.texture, nullptr);
    EXPECT_GT(picture.texture->width, 0);
    EXPECT_FALSE(title.text.empty());
    EXPECT_EQ(reward.text.rfind("Reward in ", 0), 0u) << reward.text;
    close.click();
    frames(1);
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_TRUE(system.houseAds()->overlay().empty());
}

// The dialog starts inactive. The manager gets a frame to start up, then the focus event leads it
// to the seeded promotion and the dialog opens; ten frames leave time for the answer and the
// picture.
TEST_F(DesktopRunTest, TheSeededPromotionShowsABundledFeedGameWithItsPictureNeverThisGame) {
    auto& system = engine().addSystem<engine::services::ServicesSystem>("assets");
    GameObject& dialog = scene().createObject("Promotion Dialog");
    dialog.setActive(false);
    auto& tips = dialog.addComponent<_TipsAD>();
    auto& title = scene().createObject("Title", &dialog.transform()).addComponent<engine::ui::Text>();
    auto& picture = scene().createObject("Picture", &dialog.transform()).addComponent<engine::ui::RawImage>();
    picture.setEnabled(false);  // as in the game scene: hidden until the picture is in
    auto& close = scene().createObject("Close", &dialog.transform()).addComponent<engine::ui::Button>();
    tips.title = &title;
    tips.targetImage = &picture;
    tips.btn_Close = &close;
    auto& ads = scene().createObject("ADManager").addComponent<GX_ADManager>();
    ads.tipsad = &tips;
    frames(1);
    engine().applicationFocus(true);  // as the window does when it gets the focus
    frames(10);  // the seeded answer, the bundled picture
    ASSERT_TRUE(dialog.activeSelf());
    EXPECT_FALSE(title.text.empty());
    EXPECT_TRUE(close.gameObject().activeSelf());
    ASSERT_TRUE(picture.enabled());
    ASSERT_NE(picture.texture, nullptr);
    EXPECT_GT(picture.texture->width, 0);
    EXPECT_NE(ads.packageName, system.config().getString("store.ownPackage"));
    // One of the games the bundled feed links to.
    std::ifstream feed("assets/feed/brindlewick.xml");
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string xml((std::istreambuf_iterator<char>(feed)), std::istreambuf_iterator<char>());
    // An empty name would reduce the search below to the bare start of the attribute, which could
    // match and prove nothing.
    ASSERT_FALSE(ads.packageName.empty());
    // The closing quote makes the whole id match, so a name that is only the beginning of a longer
    // one fails.
    EXPECT_NE(xml.find("id=" + ads.packageName + "\""), std::string::npos) << ads.packageName;
}

// The seconds are the length minus the time played: 5 - 4.2 leaves 0.8, shown as 1, and 6 of 5
// stays at 0 and not -1. The granted flag, not the time, switches the text: the last two calls
// differ only in it.
TEST(HouseAdOverlayTest, RewardLineCountsDownThenGrants) {
    EXPECT_EQ(HouseAdOverlay::rewardLine(0.0f, 5.0f, false), "Reward in 5 s");
    EXPECT_EQ(HouseAdOverlay::rewardLine(4.2f, 5.0f, false), "Reward in 1 s");
    EXPECT_EQ(HouseAdOverlay::rewardLine(6.0f, 5.0f, false), "Reward in 0 s");
    EXPECT_EQ(HouseAdOverlay::rewardLine(6.0f, 5.0f, true), "Reward granted!");
}

}  // namespace
}  // namespace servicestest
