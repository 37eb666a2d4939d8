#pragma once
// The scene's advert manager. At start it initialises the ads service, asks the backend for
// the switch record and preloads an interstitial, a banner and a rewarded video; at the end of
// every match the player's leader asks it for the interstitial and the rewarded video, shown
// only when loaded and switched on remotely. On its first focus change it fills the promotion
// dialog from the backend; the dialog's OK comes back here to open the store page.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reset.h"
#include "engine/services/AdTypes.h"
#include "game/monetisation/Table.h"

namespace engine::services {
class BannerView;
class CloudBackend;
class InterstitialAd;
class RewardedVideoAd;
}  // namespace engine::services

namespace game {

class DialogInfo;
class _TipsAD;

class GX_ADManager : public engine::core::BehaviourOf<GX_ADManager> {
public:
    std::shared_ptr<engine::services::BannerView> bannerView;
    std::shared_ptr<engine::services::InterstitialAd> interstitial;
    std::shared_ptr<engine::services::RewardedVideoAd> rewardBasedVideo;
    static inline engine::core::Ref<GX_ADManager> _instance;
    static inline const bool _instanceReset_ = engine::core::registerReset([] { _instance = nullptr; });
    // Filled from the promotion record's gpID when it is a valid package name.
    std::string packageName;
    std::string imageUrl;
    std::string title;
    bool isforce = false;
    bool isshow = false;
    engine::core::Ref<_TipsAD> tipsad;
    bool isf = false;
    int32_t ti = 0;
    static constexpr const char* TABLE_NAME = "GameBackground";
    // The running services' backend, taken at start unless set before.
    engine::services::CloudBackend* backend = nullptr;
    Table mg;

    // What the match asked for and what was shown, for the run summary.
    int interstitialRequests = 0;
    int rewardedRequests = 0;
    int interstitialsShown = 0;
    int rewardedVideosShown = 0;

    static constexpr const char* kStorePackage = "com.android.vending";

    void awake() override;
    void start() override;
    void onApplicationFocus(bool focused) override;
    void onDestroy() override;
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;

    virtual void ShowInterstitial();
    virtual void ShowRewardBasedVideo();
    void GetRecoard();
    void Init();
    void RequestInsert();
    void RotateGooglePlay();
    // Store app page of appPkg through a view intent bound to marketPkg. False, with the
    // phone side's error, when the intent cannot be started.
    bool RateToOther(const std::string& appPkg, const std::string& marketPkg, std::string* error = nullptr);
    // The store's web page of appPkg in whatever app handles web links.
    bool JumEx(const std::string& appPkg, std::string* error = nullptr);

    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoOpened();
    void HandleRewardBasedVideoStarted();
    void HandleRewardBasedVideoClosed();
    void HandleRewardBasedVideoRewarded(const engine::services::AdReward& reward);
    void HandleRewardBasedVideoLeftApplication();
    void HandleInterstitialLoaded();
    void HandleInterstitialFailedToLoad(const std::string& message);
    void HandleInterstitialOpened();
    void HandleInterstitialClosed();
    void HandleInterstitialLeftApplication();

    // Handlers this manager has attached and not yet removed.
    size_t attachedHandlerCount() const { return links_.detach.size(); }

private:
    engine::services::AdRequest Request() const;
    void RequestBanner();
    void RequestRevardAD();
    void showTips();
    void SetTips(const DialogInfo& d);
    void attachHandlers();
    void detachHandlers();
    bool startViewIntent(const std::string& data, const std::string* package, std::string* error);

    // Removers of the handlers attached at start. A copy of the manager owns none.
    struct HandlerLinks {
        std::vector<std::function<void()>> detach;
        HandlerLinks() = default;
        HandlerLinks(const HandlerLinks&) {}
        HandlerLinks& operator=(const HandlerLinks&) { return *this; }
    };
    HandlerLinks links_;
    bool retryingRewarded_ = false;
    // Failed rewarded-video loads in a row; a load that succeeds starts the count again.
    int rewardedFailuresInARow_ = 0;

public:
    // A failed rewarded-video load is retried at once, but not more than this many times in a
    // row, so a network without fill never gets a stream of requests.
    static constexpr int kMaxRewardedRetries = 3;
};

}  // namespace game
