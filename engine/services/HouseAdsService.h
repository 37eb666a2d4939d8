#pragma once
// Desktop ads: house adverts from assets/ads/, "loaded" after a short delay and shown as a
// full-screen overlay with a close control. The UI draws the overlay from overlay() and
// banner(); close() and clickThrough() are what its controls call. A rewarded video grants
// its reward after it has been on top for a few seconds.

#include "engine/net/ImageDecoder.h"
#include "engine/services/AdsService.h"
#include "engine/services/HouseAdvert.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::services {

class UrlOpener;

// The network's frequency caps for full-screen adverts (interstitials, rewarded videos). An
// "ad moment" is a run of show requests that begin within `momentSeconds` of its first one
// (the game asks for an interstitial and a rewarded video at once at a match end). Declined
// shows fire the unit's failedToShow and leave it loaded, so nothing needs to load again.
struct AdFrequencyCap {
    int skipFirstMoments = 1;     // [Limits: >= 0] the session's first moments show nothing
    int maxPerMoment = 1;         // [Limits: >= 0] full-screen adverts one moment may show
    float momentSeconds = 10.0f;  // [Limits: >= 0]
};

struct HouseAdsSettings {
    std::string directory;           // folder of house.json and the pictures
    float loadDelaySeconds = 1.0f;   // [Limits: >= 0]
    float rewardDelaySeconds = 5.0f; // [Limits: >= 0] time on top before the reward
    AdReward reward{"coins", 1};
    AdFrequencyCap cap;
    net::ImageLimits imageLimits{2048, 2048, 2048LL * 2048, 8u << 20};
};

struct AdOverlayEntry {
    AdFormat format = AdFormat::Interstitial;
    std::string unitId;
    HouseAdvert advert;
    float shownSeconds = 0;        // time on top so far
    float rewardAfterSeconds = 0;  // rewarded video only
    bool rewardGranted = false;
};

class HouseAdsService : public AdsService {
public:
    explicit HouseAdsService(HouseAdsSettings settings, UrlOpener* opener = nullptr);
    ~HouseAdsService() override;

    void update(float dt) override;

    // Full-screen adverts on show, the last one on top.
    const std::vector<AdOverlayEntry>& overlay() const { return overlay_; }
    const AdOverlayEntry* top() const { return overlay_.empty() ? nullptr : &overlay_.back(); }
    bool close();         // closes the top advert; false when none shows
    bool clickThrough();  // opens the top advert's link; the app is "left"
    // The banner on show (the newest visible one), if any.
    std::optional<HouseAdvert> banner() const;
    std::optional<AdPosition> bannerPosition() const;

    // Full-screen show requests seen, and those the caps declined, this session.
    int showRequests() const { return showRequests_; }
    int showsDeclined() const { return showsDeclined_; }

    size_t advertCount() const { return catalogue_.size(); }
    const std::string& catalogueError() const { return catalogueError_; }

protected:
    void onInitialize(const std::string& appId) override;
    void onLoad(const std::shared_ptr<AdUnit>& unit, const AdRequest& request) override;
    void onShow(const std::shared_ptr<AdUnit>& unit) override;
    void onDestroy(AdUnit& unit) override;

private:
    struct PendingLoad {
        std::weak_ptr<AdUnit> unit;
        float remaining;
    };
    struct Shown {
        std::weak_ptr<AdUnit> unit;
        size_t advert;
    };

    void readCatalogue();
    // Why the caps decline a full-screen show now (empty: it may show); counts the request.
    std::string capDecision();
    bool picture(HouseAdvert& a, std::string& error);

    HouseAdsSettings settings_;
    UrlOpener* opener_;
    std::vector<HouseAdvert> catalogue_;
    std::string catalogueError_;
    bool catalogueRead_ = false;
    size_t next_ = 0;
    std::vector<PendingLoad> pending_;
    std::vector<std::pair<std::weak_ptr<AdUnit>, size_t>> loadedWith_;  // unit -> advert index
    std::vector<AdOverlayEntry> overlay_;
    std::vector<std::weak_ptr<AdUnit>> overlayUnits_;  // in step with overlay_
    std::vector<std::pair<std::weak_ptr<BannerView>, size_t>> banners_;
    double clock_ = 0;  // seconds of update() so far: the session's clock
    int moments_ = 0;
    double momentStart_ = 0;
    int shownThisMoment_ = 0;
    int showRequests_ = 0;
    int showsDeclined_ = 0;
};

}  // namespace engine::services
