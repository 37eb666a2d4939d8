#pragma once
// The ads service the game shows banners, interstitials and rewarded videos through.
// Providers (house adverts on desktop, a scripted one in tests) implement the protected
// steps and report back through the mark* calls, which fire the units' events.

#include "engine/services/BannerView.h"
#include "engine/services/InterstitialAd.h"
#include "engine/services/RewardedVideoAd.h"

#include <memory>
#include <string>

namespace engine::services {

class AdsService {
public:
    AdsService();
    virtual ~AdsService();
    AdsService(const AdsService&) = delete;
    AdsService& operator=(const AdsService&) = delete;

    void initialize(const std::string& appId);
    bool isInitialized() const { return initialized_; }
    const std::string& appId() const { return appId_; }

    std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size, AdPosition position);
    std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId);
    // The same object for the whole run.
    std::shared_ptr<RewardedVideoAd> rewardedVideo();

    // Advances loads and showings; the frame calls it once per frame with real (unscaled) time.
    virtual void update(float dt) {}

protected:
    virtual void onInitialize(const std::string& appId) {}
    virtual void onLoad(const std::shared_ptr<AdUnit>& unit, const AdRequest& request) = 0;
    virtual void onShow(const std::shared_ptr<AdUnit>& unit) = 0;
    virtual void onDestroy(AdUnit& unit) {}

    static void markLoaded(AdUnit& unit);
    static void markFailedToLoad(AdUnit& unit, const std::string& message);
    static void markOpened(AdUnit& unit);  // rewarded video: started follows
    static void markRewarded(RewardedVideoAd& unit, const AdReward& reward);  // completed follows
    static void markClosed(AdUnit& unit);
    // Called from onShow: the loaded advert is not shown (it stays loaded); show() returns false.
    static void markFailedToShow(AdUnit& unit, const std::string& message);
    static void markLeftApplication(AdUnit& unit);

private:
    friend class AdUnit;
    void load(AdUnit& unit, const AdRequest& request);
    bool show(AdUnit& unit);
    void destroy(AdUnit& unit);
    template <class T>
    std::shared_ptr<T> track(std::shared_ptr<T> unit);
    std::shared_ptr<AdUnit> shared(AdUnit& unit);

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool initialized_ = false;
    std::string appId_;
    std::shared_ptr<RewardedVideoAd> rewarded_;
    std::vector<std::weak_ptr<AdUnit>> units_;
};

}  // namespace engine::services
