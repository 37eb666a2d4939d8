#pragma once
// One advert object of the ads service (banner, interstitial or rewarded video): its state
// and its events. Events fire on the main thread from the service's update(); a unit whose
// service is gone, or that was destroyed, ignores every call and fires nothing.

#include "engine/services/AdTypes.h"
#include "engine/services/Signal.h"

#include <memory>
#include <string>

namespace engine::services {

class AdsService;

class AdUnit {
public:
    virtual ~AdUnit() = default;
    AdUnit(const AdUnit&) = delete;
    AdUnit& operator=(const AdUnit&) = delete;

    AdFormat format() const { return format_; }
    const std::string& unitId() const { return unitId_; }
    AdState state() const { return state_; }
    bool isLoaded() const { return state_ == AdState::Loaded; }
    bool isLoading() const { return state_ == AdState::Loading; }
    bool isShowing() const { return state_ == AdState::Showing; }
    bool isDestroyed() const { return state_ == AdState::Destroyed; }

    // Starts loading; ignored while loading or showing, and after destroy().
    void load(const AdRequest& request);
    // Shows a loaded advert; false when it has not finished loading or the service declined it.
    bool show();
    void destroy();

    Signal<> loaded;
    Signal<const std::string&> failedToLoad;  // the service's message
    // show() was declined although the advert had loaded (the network's frequency cap); the
    // advert stays loaded. The message says why.
    Signal<const std::string&> failedToShow;
    Signal<> opening;
    Signal<> closed;
    Signal<> leftApplication;

protected:
    AdUnit(AdsService& service, AdFormat format, std::string unitId);
    void setUnitId(std::string id) { unitId_ = std::move(id); }

private:
    friend class AdsService;
    AdsService* live() const;

    AdsService* service_;
    std::weak_ptr<bool> serviceAlive_;
    AdFormat format_;
    std::string unitId_;
    AdState state_ = AdState::Idle;
    bool showDeclined_ = false;
};

}  // namespace engine::services
