/*
 * Drives HouseAdsService through its whole cycle on a clock the tests advance themselves: a load
 * matures inside update(), show() puts the advert on an overlay stack, and close() takes the top
 * one off. The fixture writes a small advert list into a temporary folder and sets short delays,
 * so each step can be checked just before and just after its time. Events are collected in local
 * vectors and compared whole, which pins their order as well as their number. The last two tests
 * cover the video placement built on top of the service and the frequency caps.
 */
#include "TestFolder.h"

#include "engine/core/Log.h"
#include "engine/services/HouseAdsService.h"
#include "engine/services/HouseVideoAdsService.h"
#include "engine/services/RecordingUrlOpener.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace engine::services;
using engine::core::Debug;

namespace {

// THRONG_ROOT names the folder that holds assets/. Without it the path is relative to the working
// directory, so the tests must then be started from that folder.
std::string root() {
    const char* r = std::getenv("THRONG_ROOT");
    return r ? r : ".";
}

// Tests may still change settings in their own body, because each builds its service there, after
// SetUp. The service is a local and so is destroyed before the opener it points to.
class HouseAdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Empties the remembered log, so that a later Debug::contains can only match lines written
        // by the current test.
        Debug::clearMemory();
        namespace fs = std::filesystem;
        // copy_file throws when the source picture is missing, so a wrong root fails here and not
        // later as an advert without an image.
        fs::copy_file(root() + "/assets/ads/crowd-rush.png", dir.file("a.png"));
        // One good entry and two that must be dropped: "escape" has a picture name that climbs out
        // of the folder, and "script" has a link that is not https. The first test therefore
        // expects advertCount() 1 and a log line about 2 skipped entries.
        dir.write("house.json", R"J({"adverts": [
            {"id": "a", "title": "A", "image": "a.png", "link": "https://example.com/a"},
            {"id": "escape", "image": "../../etc/passwd"},
            {"id": "script", "image": "a.png", "link": "javascript:alert(1)"}]})J");
        settings.directory = dir.path();
        settings.loadDelaySeconds = 0.5f;
        settings.rewardDelaySeconds = 2.0f;
        settings.reward = {"gems", 3};
        settings.cap = AdFrequencyCap{0, 1000, 0};  // caps off, but in the caps' own test
    }
    throng_test::TestFolder dir;
    HouseAdsSettings settings;
    RecordingUrlOpener opener;
};

// Walks one interstitial from load to close. The load delay is 0.5 s: after 0.4 s it is still
// pending, and 0.2 s more makes 0.6 s, which is past it.
TEST_F(HouseAdsTest, AdvertLoadsAfterTheDelayAndShowsAsAnOverlayUntilClosed) {
    HouseAdsService ads(settings, &opener);
    ads.initialize("app");
    EXPECT_EQ(ads.advertCount(), 1u);
    EXPECT_TRUE(Debug::contains("The house advert list " + dir.file("house.json") +
                                ": 2 entries were skipped (picture names must be plain file names, links https)."));
    auto ad = ads.createInterstitial("unit-i");
    std::vector<std::string> events;
    ad->loaded += [&] { events.push_back("loaded"); };
    ad->opening += [&] { events.push_back("opening"); };
    ad->closed += [&] { events.push_back("closed"); };
    ad->leftApplication += [&] { events.push_back("left"); };
    ad->load(AdRequest{});
    ads.update(0.4f);
    EXPECT_FALSE(ad->isLoaded());
    ads.update(0.2f);
    ASSERT_TRUE(ad->isLoaded());
    // Loading alone puts nothing on screen; the overlay stays empty until show().
    EXPECT_EQ(ads.top(), nullptr);
    ASSERT_TRUE(ad->show());
    ASSERT_NE(ads.top(), nullptr);
    EXPECT_EQ(ads.top()->advert.title, "A");
    ASSERT_NE(ads.top()->advert.image, nullptr);
    EXPECT_EQ(ads.top()->advert.image->width, 360);
    // A click passes the advert's link to the opener and raises leftApplication, yet the advert
    // stays on top until close() is called.
    EXPECT_TRUE(ads.clickThrough());
    EXPECT_EQ(opener.opened(), std::vector<std::string>{"https://example.com/a"});
    EXPECT_TRUE(ads.close());
    EXPECT_EQ(ads.top(), nullptr);
    // With the overlay empty, close() does nothing and reports false, so closed is raised just
    // once in the list below.
    EXPECT_FALSE(ads.close());
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening", "left", "closed"}));
}

// The reward clock starts with the show, not with the load. With a delay of 2.0 s, 1.5 s on top
// gives nothing, and 0.6 s more makes 2.1 s, which raises rewarded and then completed.
TEST_F(HouseAdsTest, RewardedVideoRewardsAfterItsTimeOnTop) {
    HouseAdsService ads(settings, &opener);
    ads.initialize("app");
    auto video = ads.rewardedVideo();
    auto inter = ads.createInterstitial("unit-i");
    std::vector<std::string> events;
    video->rewarded += [&](const AdReward& r) { events.push_back(r.type + "=" + std::to_string(int(r.amount))); };
    video->completed += [&] { events.push_back("completed"); };
    video->closed += [&] { events.push_back("closed"); };
    video->load(AdRequest{}, "unit-r");
    inter->load(AdRequest{});
    // One step of 1.0 s is longer than the 0.5 s load delay, so both units finish loading in it.
    ads.update(1.0f);
    ASSERT_TRUE(video->isLoaded() && inter->isLoaded());
    ASSERT_TRUE(inter->show());
    ASSERT_TRUE(video->show());  // the end of a match shows both; the video is on top
    ASSERT_EQ(ads.overlay().size(), 2u);
    EXPECT_EQ(ads.top()->format, AdFormat::RewardedVideo);
    ads.update(1.5f);
    EXPECT_TRUE(events.empty());
    ads.update(0.6f);
    EXPECT_EQ(events, (std::vector<std::string>{"gems=3", "completed"}));
    ads.update(5.0f);
    EXPECT_EQ(events.size(), 2u);  // once only
    // Closing removes only the topmost entry, so the interstitial shown earlier comes back to the
    // top.
    ads.close();
    EXPECT_EQ(events.back(), "closed");
    EXPECT_EQ(ads.top()->format, AdFormat::Interstitial);
}

// The video is closed after 1.0 s of the 2.0 s it needs. The 5 s step after that proves the reward
// timer does not run on once the video is gone.
TEST_F(HouseAdsTest, ClosingARewardedVideoEarlyGivesNoReward) {
    HouseAdsService ads(settings, &opener);
    ads.initialize("app");
    auto video = ads.rewardedVideo();
    int rewards = 0;
    video->rewarded += [&](const AdReward&) { ++rewards; };
    video->load(AdRequest{}, "unit-r");
    ads.update(1.0f);
    ASSERT_TRUE(video->show());
    ads.update(1.0f);
    ads.close();
    ads.update(5.0f);
    EXPECT_EQ(rewards, 0);
}

// A missing list does not stop initialize(); the reason is kept and reaches each caller through
// failedToLoad when its load comes due. The folder has to be changed before the service is built
// from the settings.
TEST_F(HouseAdsTest, MissingCatalogueFailsLoadsWithTheReason) {
    settings.directory = dir.file("nowhere");
    HouseAdsService ads(settings, &opener);
    ads.initialize("app");
    auto banner = ads.createBanner("unit-b", AdSize::SmartBanner, AdPosition::Bottom);
    std::string message;
    banner->failedToLoad += [&](const std::string& m) { message = m; };
    banner->load(AdRequest{});
    ads.update(1.0f);
    EXPECT_EQ(message, "The house advert list " + dir.file("nowhere/house.json") + " was not found.");
    EXPECT_FALSE(ads.banner().has_value());
}

// A banner needs no show() call: it appears once its load is done and stays until destroy().
TEST_F(HouseAdsTest, BannerShowsAtItsPositionUntilDestroyed) {
    HouseAdsService ads(settings, &opener);
    ads.initialize("app");
    auto banner = ads.createBanner("unit-b", AdSize::SmartBanner, AdPosition::Bottom);
    banner->load(AdRequest{});
    ads.update(1.0f);
    ASSERT_TRUE(ads.banner().has_value());
    EXPECT_EQ(ads.bannerPosition(), AdPosition::Bottom);
    EXPECT_NE(ads.banner()->banner, nullptr);
    banner->destroy();
    // A step of zero seconds is enough for the removal to be visible; no time has to pass.
    ads.update(0.0f);
    EXPECT_FALSE(ads.banner().has_value());
}

// The placement does its own loading: initialize() also initializes the service beneath and starts
// the first load, and a show uses up the loaded video. After the close, one more update past the
// load delay makes it ready again without a request from the caller.
TEST_F(HouseAdsTest, VideoAdsPlacementIsReadyAfterLoadingAndReloadsAfterShowing) {
    HouseAdsService ads(settings, &opener);
    HouseVideoAdsService video(ads);
    EXPECT_FALSE(video.isReady());
    video.initialize("12345", true);
    EXPECT_TRUE(ads.isInitialized());
    EXPECT_FALSE(video.isReady());
    ads.update(1.0f);
    ASSERT_TRUE(video.isReady());
    ASSERT_TRUE(video.show());
    EXPECT_FALSE(video.isReady());
    ASSERT_NE(ads.top(), nullptr);
    ads.close();
    ads.update(1.0f);
    EXPECT_TRUE(video.isReady());
}

// The caps as shipped: nothing at the session's first ad moment, then one advert per moment;
// declined shows go through the unit's failedToShow and leave it loaded.
TEST_F(HouseAdsTest, FrequencyCapsDeclineTheFirstMomentAndAllButOneLaterPerMoment) {
    // A default-constructed cap replaces the fixture's wide-open one. This must come before the
    // service is built.
    settings.cap = AdFrequencyCap{};
    HouseAdsService ads(settings, &opener);
    ads.initialize("app");
    auto interstitial = ads.createInterstitial("unit-i");
    auto video = ads.rewardedVideo();
    std::vector<std::string> declined;
    interstitial->failedToShow += [&](const std::string& m) { declined.push_back("interstitial: " + m); };
    video->failedToShow += [&](const std::string& m) { declined.push_back("video: " + m); };
    int opened = 0;
    interstitial->opening += [&] { ++opened; };
    video->opening += [&] { ++opened; };
    interstitial->load(AdRequest{});
    video->load(AdRequest{}, "unit-v");
    ads.update(1.0f);
    ASSERT_TRUE(interstitial->isLoaded() && video->isLoaded());

    // A match end: interstitial then rewarded video, asked at once.
    auto matchEnd = [&] {
        // Both shows are stored before they are paired, so the video is asked even when the
        // interstitial is declined. Joining them with && would skip the second request and change
        // the counts checked at the end.
        bool a = interstitial->show();
        bool b = video->show();
        return std::pair{a, b};
    };
    EXPECT_EQ(matchEnd(), (std::pair{false, false}));
    EXPECT_EQ(declined, (std::vector<std::string>{
                            "interstitial: frequency cap: no full-screen advert in the session's first 1 ad moment.",
                            "video: frequency cap: no full-screen advert in the session's first 1 ad moment."}));
    EXPECT_TRUE(interstitial->isLoaded() && video->isLoaded()) << "declined adverts stay loaded";
    EXPECT_TRUE(ads.overlay().empty());

    // Shows asked close together count as one ad moment. The test relies on 70 s starting a new
    // moment and on 4 s staying within the current one.
    ads.update(70.0f);  // the next match end
    declined.clear();
    EXPECT_EQ(matchEnd(), (std::pair{true, false}));
    EXPECT_EQ(declined, (std::vector<std::string>{"video: frequency cap: at most 1 full-screen advert per ad moment."}));
    EXPECT_EQ(ads.overlay().size(), 1u);
    ads.update(4.0f);  // still the same moment after the first advert is closed
    EXPECT_TRUE(ads.close());
    // Closing the first advert does not free its place: the moment has already had its one advert.
    EXPECT_FALSE(video->show());

    ads.update(70.0f);
    EXPECT_TRUE(video->show()) << "the video declined earlier shows at a later moment";
    EXPECT_EQ(opened, 2);
    // Six requests: two at each of the two match ends, one 4 s later and one in the last moment.
    // Four were declined: both at the first match end, the video at the second, and the video
    // again after 4 s. The remaining two are the two openings.
    EXPECT_EQ(ads.showRequests(), 6);
    EXPECT_EQ(ads.showsDeclined(), 4);
}

}  // namespace
