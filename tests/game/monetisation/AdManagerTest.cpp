// The ad manager: start-up order, the remote switch, the end-of-match adverts, the advert
// events and the handlers on the shared rewarded video across scene loads.

#include "engine/core/GameObject.h"
#include "engine/services/BannerView.h"
#include "engine/services/InterstitialAd.h"
#include "engine/services/RewardedVideoAd.h"
#include "tests/game/monetisation/ServicesFixture.h"

namespace servicestest {
namespace {

using engine::core::Debug;
using engine::core::Json;
using engine::services::AdFormat;
using engine::services::BackendError;

// Drives the ad manager through an ad service and a backend whose calls are recorded and whose
// answers the test controls. A test installs the services and sets the switch record before it
// creates the manager, since start-up fetches the switch and starts the loads. A full-screen
// advert shows only when it is loaded and the switch is on, so tests that expect one finish the
// loads first.
class AdManagerTest : public ServicesTest {
protected:
    GX_ADManager& makeManager() {
        auto& m = scene().createObject("ADManager").addComponent<GX_ADManager>();
        frames(1);  // start-up sequence; the switch record's answer comes in the same frame
        return m;
    }
    // Finishes the loads that are waiting: interstitial, banner, rewarded video.
    void finishLoads() {
        for (auto& u : ads->loading()) ads->finishLoad(*u);
    }
    // Changes the record in the backend only; the manager keeps its old value until its next fetch
    // is answered.
    void setSwitch(Json record) { backend->setRecord("GameBackground", "ThrongSw", std::move(record)); }
    int shows(AdFormat f) const { return ads->count("show", f); }
    int loads(AdFormat f) const { return ads->count("load", f); }
};

TEST_F(AdManagerTest, StartUpInitialisesAsksForTheSwitchAndPreloadsInOrder) {
    install();
    setSwitch({{"showAD", true}});
    // Holding the answer back leaves the manager on its default, off, until the release and one
    // more frame.
    backend->hold(true);
    GX_ADManager& m = makeManager();
    EXPECT_EQ(GX_ADManager::_instance.get(), &m);
    ASSERT_GE(ads->calls().size(), 4u);
    EXPECT_EQ(ads->calls()[0].what, "initialize");
    EXPECT_EQ(ads->calls()[0].unitId, "ca-app-pub-0000000000000001~0000000001");
    // Only loads are collected, so their order is checked without depending on what other calls
    // lie between.
    std::vector<std::pair<AdFormat, std::string>> loadsSeen;
    for (const auto& c : ads->calls())
        if (c.what == "load") loadsSeen.push_back({c.format, c.unitId});
    EXPECT_EQ(loadsSeen, (std::vector<std::pair<AdFormat, std::string>>{{AdFormat::Interstitial, "unit-interstitial"},
                                                                         {AdFormat::Banner, "unit-banner"},
                                                                         {AdFormat::RewardedVideo, "unit-rewarded"}}));
    ASSERT_EQ(backend->calls().size(), 1u);
    EXPECT_EQ(backend->calls()[0].kind, "fetch");
    EXPECT_EQ(backend->calls()[0].table, "GameBackground");
    EXPECT_EQ(backend->calls()[0].objectId, "ThrongSw");
    // The log line is written before the record is asked for, so it always reads the default.
    EXPECT_TRUE(Debug::contains("shipinFalse"));
    EXPECT_FALSE(m.mg.isShowAd);
    EXPECT_EQ(m.bannerView->size(), engine::services::AdSize::SmartBanner);
    EXPECT_EQ(m.bannerView->position(), engine::services::AdPosition::Bottom);
    // The manager uses the service's one rewarded video and not an object of its own, so its
    // handlers sit on something that outlives it.
    EXPECT_EQ(m.rewardBasedVideo.get(), ads->rewardedVideo().get());
    EXPECT_EQ(m.attachedHandlerCount(), 12u);
    backend->release();
    frames(1);
    EXPECT_TRUE(m.mg.isShowAd);
}

// Only a boolean true turns the adverts on: a missing key, the text "true" and a missing record
// all count as off. The banner is visible in every case, before and after the requests.
TEST_F(AdManagerTest, TheSwitchDecidesBothFullScreenAdvertsButNotTheBanner) {
    struct Case {
        const char* name;
        std::optional<Json> record;  // nothing: no record at all
        bool shown;
        const char* logLine;
    };
    const Case cases[] = {
        {"on", Json{{"showAD", true}}, true, nullptr},
        {"off", Json{{"showAD", false}}, false, nullptr},
        {"key missing", Json{{"other", 1}}, false, nullptr},
        {"text, not a boolean", Json{{"showAD", "true"}}, false, nullptr},
        {"record missing", std::nullopt, false, "查询失败, 失败原因为： object not found for ThrongSw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::core::Engine::reset();
        Debug::setStderr(false);
        install();
        if (c.record) setSwitch(*c.record);
        GX_ADManager& m = makeManager();
        // With the loads finished, an advert that does not show was held back by the switch and
        // not by a missing load; the absent not-ready message confirms it.
        finishLoads();
        EXPECT_TRUE(m.bannerView->isVisible());
        m.ShowInterstitial();
        m.ShowRewardBasedVideo();
        EXPECT_EQ(shows(AdFormat::Interstitial), c.shown ? 1 : 0);
        EXPECT_EQ(shows(AdFormat::RewardedVideo), c.shown ? 1 : 0);
        EXPECT_EQ(m.interstitialsShown + m.rewardedVideosShown, c.shown ? 2 : 0);
        EXPECT_FALSE(Debug::contains("Interstitial is not ready yet"));
        if (c.logLine) {
            // The rewarded request fetches the record again, but no frame has run since, so only
            // the start-up failure is logged.
            EXPECT_EQ(Debug::count(c.logLine), 1);
        }
        EXPECT_TRUE(m.bannerView->isVisible());
    }
}

// Covers two refusals in turn: first the adverts are not loaded, then they are loaded while the
// switch is still at its default. Requests are counted both times although nothing is shown.
TEST_F(AdManagerTest, EndOfMatchBeforeTheSwitchArrivesShowsNothing) {
    install();
    setSwitch({{"showAD", true}});
    backend->hold(true);
    GX_ADManager& m = makeManager();
    // Not loaded yet: said once; the rewarded video is silent.
    m.ShowInterstitial();
    m.ShowRewardBasedVideo();
    EXPECT_EQ(Debug::count("Interstitial is not ready yet"), 1);
    finishLoads();
    // Clears the first not-ready line, so the empty log below proves that a refusal by the switch
    // is silent.
    Debug::clearMemory();
    m.ShowInterstitial();
    m.ShowRewardBasedVideo();
    EXPECT_EQ(shows(AdFormat::Interstitial), 0);
    EXPECT_EQ(shows(AdFormat::RewardedVideo), 0);
    EXPECT_TRUE(Debug::texts().empty());
    EXPECT_EQ(m.interstitialRequests, 2);
    EXPECT_EQ(m.rewardedRequests, 2);
    // Every rewarded-video request also asked for the switch again.
    EXPECT_EQ(backend->calls().size(), 3u);
}

TEST_F(AdManagerTest, AFailedFetchAfterAGoodOneKeepsTheSwitch) {
    install();
    setSwitch({{"showAD", true}});
    GX_ADManager& m = makeManager();
    finishLoads();
    ASSERT_TRUE(m.mg.isShowAd);
    // Set before the fetch because it affects just the next one; the second fetch in this test
    // succeeds again.
    backend->failNext(BackendError{BackendError::kNetwork, "The backend could not be reached."});
    m.GetRecoard();
    frames(1);
    EXPECT_EQ(Debug::count("查询失败, 失败原因为： The backend could not be reached."), 1);
    EXPECT_TRUE(m.mg.isShowAd);
    m.ShowInterstitial();
    EXPECT_EQ(shows(AdFormat::Interstitial), 1);
    // A later good answer replaces it.
    setSwitch({{"showAD", false}});
    m.GetRecoard();
    frames(1);
    EXPECT_FALSE(m.mg.isShowAd);
}

TEST_F(AdManagerTest, InterstitialEventsAreLoggedAndOneFailedLoadIsRetriedOnce) {
    install();
    setSwitch({{"showAD", true}});
    GX_ADManager& m = makeManager();
    // Keeps hold of the first advert after the manager has replaced it, so its destruction can be
    // checked.
    auto first = m.interstitial;
    ads->failLoad(*first, "No fill.");
    EXPECT_TRUE(Debug::contains("HandleInterstitialFailedToLoad event received with message: No fill."));
    EXPECT_EQ(m.ti, 1);
    EXPECT_TRUE(first->isDestroyed());
    ASSERT_NE(m.interstitial, first);
    EXPECT_EQ(loads(AdFormat::Interstitial), 2);
    // The replacement carries no handlers: a second failure is neither logged nor retried.
    ads->failLoad(*m.interstitial, "No fill again.");
    EXPECT_FALSE(Debug::contains("HandleInterstitialFailedToLoad event received with message: No fill again."));
    EXPECT_EQ(m.ti, 1);
    EXPECT_EQ(loads(AdFormat::Interstitial), 2);
}

TEST_F(AdManagerTest, ShownInterstitialLogsItsEventsAndIsNotReplaced) {
    install();
    setSwitch({{"showAD", true}});
    GX_ADManager& m = makeManager();
    finishLoads();
    EXPECT_TRUE(Debug::contains("HandleInterstitialLoaded event received"));
    m.ShowInterstitial();
    EXPECT_TRUE(Debug::contains("HandleInterstitialOpened event received"));
    ads->leaveApplication(*m.interstitial);
    EXPECT_TRUE(Debug::contains("HandleInterstitialLeftApplication event received"));
    ads->close(*m.interstitial);
    EXPECT_TRUE(Debug::contains("HandleInterstitialClosed event received"));
    // Closing starts no new load, so the count stays at the one from start-up and the second
    // request finds nothing ready.
    EXPECT_EQ(loads(AdFormat::Interstitial), 1);
    m.ShowInterstitial();
    EXPECT_EQ(Debug::count("Interstitial is not ready yet"), 1);
}

// Loads add up as 1 at start-up, 2 after the close, then 3, 4 and 5 for three failures. The fourth
// failure starts none, which ends the chain when no advert is to be had.
TEST_F(AdManagerTest, RewardedVideoReloadsAfterCloseAndAfterFailuresUpToTheRetryLimit) {
    install();
    setSwitch({{"showAD", true}});
    GX_ADManager& m = makeManager();
    finishLoads();
    m.ShowRewardBasedVideo();
    ASSERT_TRUE(m.rewardBasedVideo->isShowing());
    ads->reward(*m.rewardBasedVideo);
    ads->close(*m.rewardBasedVideo);
    EXPECT_EQ(loads(AdFormat::RewardedVideo), 2);
    EXPECT_TRUE(m.rewardBasedVideo->isLoading());
    ads->failLoad(*m.rewardBasedVideo, "No fill.");
    EXPECT_EQ(loads(AdFormat::RewardedVideo), 3);
    ads->failLoad(*m.rewardBasedVideo, "No fill.");
    EXPECT_EQ(loads(AdFormat::RewardedVideo), 4);
    EXPECT_EQ(ads->calls().back().unitId, "unit-rewarded");
    // Three retries in a row, then the manager waits instead of asking again and again.
    ads->failLoad(*m.rewardBasedVideo, "No fill.");
    EXPECT_EQ(loads(AdFormat::RewardedVideo), 5);
    ads->failLoad(*m.rewardBasedVideo, "No fill.");
    EXPECT_EQ(loads(AdFormat::RewardedVideo), 5);
    EXPECT_FALSE(m.rewardBasedVideo->isLoading());
    // A fresh request (the one after a close) may be retried again.
    m.HandleRewardBasedVideoClosed();
    ads->failLoad(*m.rewardBasedVideo, "No fill.");
    // Two more than 5: the close handler, called directly, starts the sixth load, and its failure
    // is allowed a retry, the seventh.
    EXPECT_EQ(loads(AdFormat::RewardedVideo), 7);
}

// The rewarded video outlives each scene while its manager does not. A manager must take its
// handlers off when its scene goes; left behind, three scene loads would leave three sets, and one
// close would reach them all.
TEST_F(AdManagerTest, EachSceneLoadAttachesOneSetOfHandlersToTheSharedRewardedVideo) {
    install();
    setSwitch({{"showAD", true}});
    engine().registerSceneBuilder("Ads", [](engine::core::Scene& s, std::string&) {
        s.createObject("ADManager").addComponent<GX_ADManager>();
        return true;
    });
    std::string error;
    for (int load = 0; load < 3; ++load) {
        ASSERT_TRUE(engine().loadSceneNow("Ads", error)) << error;
        frames(1);
    }
    auto video = ads->rewardedVideo();
    EXPECT_EQ(video->closed.size(), 1u);
    EXPECT_EQ(video->failedToLoad.size(), 1u);
    finishLoads();
    GX_ADManager* m = GX_ADManager::_instance.get();
    ASSERT_NE(m, nullptr);
    m->ShowRewardBasedVideo();
    // Taken after start-up, whose loads are in the count too, so that only the reload after the
    // close is measured.
    int before = loads(AdFormat::RewardedVideo);
    ads->close(*video);
    // Only the live manager reloads it, once.
    EXPECT_EQ(loads(AdFormat::RewardedVideo), before + 1);
}

// No services are installed here. The match may still make both requests: they are counted, and
// only the interstitial says that it is not ready.
TEST_F(AdManagerTest, AManagerWithoutServicesStillAnswersTheMatch) {
    auto& m = scene().createObject("ADManager").addComponent<GX_ADManager>();
    frames(1);
    m.ShowInterstitial();
    m.ShowRewardBasedVideo();
    EXPECT_TRUE(Debug::contains("shipinFalse"));
    EXPECT_EQ(Debug::count("Interstitial is not ready yet"), 1);
    EXPECT_EQ(m.interstitialRequests, 1);
    EXPECT_EQ(m.rewardedRequests, 1);
}

}  // namespace
}  // namespace servicestest
