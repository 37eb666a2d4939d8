/*
 * Runs ads through their whole life with no ad network behind them. The tests hold both ends: they
 * call load and show on a unit as a game would, then answer for the network through the service
 * that made it, with calls such as finishLoad, failLoad and close. EventLog hooks onto a unit and
 * gathers its events into one list, so a wrong order or a stray event shows up in a single
 * comparison. A load can succeed only after initialize, and show only after a finished load.
 */
#include "engine/services/ScriptedAdsService.h"
#include "engine/services/ScriptedVideoAdsService.h"

#include <gtest/gtest.h>

using namespace engine::services;

namespace {

// Records the events of a unit in order.
struct EventLog {
    std::vector<std::string> events;
    // The handlers capture this, so a log must not be copied or moved once it watches a unit.
    void watch(AdUnit& u) {
        u.loaded += [this] { events.push_back("loaded"); };
        u.failedToLoad += [this](const std::string& m) { events.push_back("failed:" + m); };
        u.opening += [this] { events.push_back("opening"); };
        u.closed += [this] { events.push_back("closed"); };
        u.leftApplication += [this] { events.push_back("left"); };
    }
    void watch(RewardedVideoAd& u) {
        // The cast selects the AdUnit overload; a plain watch(u) would call this same function
        // without end.
        watch(static_cast<AdUnit&>(u));
        u.started += [this] { events.push_back("started"); };
        u.rewarded += [this](const AdReward& r) { events.push_back("rewarded:" + r.type + "=" + std::to_string(int(r.amount))); };
        u.completed += [this] { events.push_back("completed"); };
    }
};

TEST(AdsTest, InterstitialLoadsShowsOnlyWhenLoadedAndFiresEventsInOrder) {
    ScriptedAdsService ads;
    ads.initialize("app-id");
    auto ad = ads.createInterstitial("unit-i");
    EventLog log;
    log.watch(*ad);
    EXPECT_FALSE(ad->show());
    ad->load(AdRequest{});
    EXPECT_TRUE(ad->isLoading());
    EXPECT_FALSE(ad->show());
    ASSERT_TRUE(ads.finishLoad(*ad));
    EXPECT_TRUE(ad->isLoaded());
    EXPECT_TRUE(ad->show());
    ads.leaveApplication(*ad);
    ads.close(*ad);
    EXPECT_EQ(log.events, (std::vector<std::string>{"loaded", "opening", "left", "closed"}));
    EXPECT_FALSE(ad->isLoaded());  // shown once: a new load is needed
    // show was called three times but counts once, because the two refused calls are not recorded.
    EXPECT_EQ(ads.count("show", AdFormat::Interstitial), 1);
}

TEST(AdsTest, FailedLoadCarriesTheMessageAndAHandlerMayRetryAtOnce) {
    ScriptedAdsService ads;
    ads.initialize("app-id");
    auto video = ads.rewardedVideo();
    EXPECT_EQ(video, ads.rewardedVideo());  // one object for the whole run
    int retries = 0;
    // The handler loads the same unit again while its failure event is still being raised, so the
    // unit must accept a load at that point.
    video->failedToLoad += [&](const std::string&) {
        ++retries;
        video->load(AdRequest{}, "unit-r");
    };
    video->load(AdRequest{}, "unit-r");
    ASSERT_TRUE(ads.failLoad(*video, "No fill."));
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(video->isLoading());
    EXPECT_EQ(ads.count("load", AdFormat::RewardedVideo), 2);
    EXPECT_EQ(video->unitId(), "unit-r");
}

TEST(AdsTest, RewardedVideoRunsStartedRewardedCompletedClosed) {
    ScriptedAdsService ads;
    ads.initialize("app-id");
    auto video = ads.rewardedVideo();
    EventLog log;
    log.watch(*video);
    video->load(AdRequest{}, "unit-r");
    ads.finishLoad(*video);
    ASSERT_TRUE(video->show());
    ads.reward(*video, {"coins", 5});
    ads.close(*video);
    // The test never asks for started or completed: the service adds them around the reward by
    // itself.
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"loaded", "opening", "started", "rewarded:coins=5", "completed", "closed"}));
}

TEST(AdsTest, AutomaticAnswersAndUninitialisedService) {
    ScriptedAdsService ads;
    auto early = ads.createInterstitial("unit-i");
    EventLog log;
    log.watch(*early);
    early->load(AdRequest{});
    // No update ran in between, so a load before initialize fails inside the call itself.
    EXPECT_EQ(log.events, (std::vector<std::string>{"failed:The ads service has not been initialised."}));
    ads.initialize("app-id");
    ads.answerLoadsAutomatically(false, "Network error.");
    early->load(AdRequest{});
    ads.update(0.016f);
    // The log still holds the first failure, so only the newest entry is compared.
    EXPECT_EQ(log.events.back(), "failed:Network error.");
    ads.answerLoadsAutomatically(true);
    auto banner = ads.createBanner("unit-b", AdSize::SmartBanner, AdPosition::Bottom);
    banner->load(AdRequest{});
    ads.update(0.016f);
    EXPECT_TRUE(banner->isVisible());  // a banner shows itself once loaded
    EXPECT_EQ(banner->position(), AdPosition::Bottom);
}

TEST(AdsTest, DestroyedUnitsAndUnitsOfADeadServiceStayQuiet) {
    auto ads = std::make_unique<ScriptedAdsService>();
    ads->initialize("app-id");
    auto a = ads->createInterstitial("unit-i");
    auto b = ads->createInterstitial("unit-j");
    EventLog log;
    log.watch(*a);
    a->load(AdRequest{});
    a->destroy();
    // Destroying the unit drops its pending load: there is nothing left to finish, and not even a
    // failure event is raised.
    EXPECT_FALSE(ads->finishLoad(*a));
    EXPECT_TRUE(a->isDestroyed());
    a->load(AdRequest{});
    EXPECT_TRUE(log.events.empty());
    ads.reset();
    b->load(AdRequest{});  // the service is gone: nothing happens, nothing crashes
    EXPECT_FALSE(b->show());
    b->destroy();
    EXPECT_TRUE(b->isDestroyed());
}

TEST(AdsTest, SmartBannerHeightFollowsTheScreenHeight) {
    // 720 still gives 50, so the step up to 90 lies somewhere above 720 and no higher than 1080.
    EXPECT_EQ(BannerView::smartHeight(320), 32);
    EXPECT_EQ(BannerView::smartHeight(720), 50);
    EXPECT_EQ(BannerView::smartHeight(1080), 90);
}

TEST(VideoAdsTest, ScriptedPlacementsAreReadyWhenTheTestSaysSo) {
    ScriptedVideoAdsService v;
    EXPECT_FALSE(v.isInitialized());
    v.initialize("12345", true);
    EXPECT_TRUE(v.testMode());
    EXPECT_FALSE(v.show());
    v.setReady("", true);
    EXPECT_TRUE(v.isReady());
    EXPECT_TRUE(v.show());
    EXPECT_FALSE(v.isReady());
    // The show refused before setReady leaves no entry here, and the successful one used up the
    // readiness.
    EXPECT_EQ(v.shown(), std::vector<std::string>{""});
}

}  // namespace
