/*
 * Runs the life cycle of adverts between the units the game holds and a provider that overrides
 * the on* steps. A unit's call is checked against its state, passed to the provider, and answered
 * through the mark* calls, which change the state first and then emit the event. Each mark* call
 * ignores a unit in the wrong state, so late or repeated reports do nothing.
 */
#include "engine/services/AdsService.h"

#include <utility>

#include "engine/core/Log.h"

#include <algorithm>

namespace engine::services {

AdsService::AdsService() = default;

AdsService::~AdsService() { *alive_ = false; }

void AdsService::initialize(const std::string& appId) {
    appId_ = appId;
    initialized_ = true;
    onInitialize(appId);
}

template <class T>
std::shared_ptr<T> AdsService::track(std::shared_ptr<T> unit) {
    // Units are held weakly, so the game's pointer decides how long they live; dead entries are
    // dropped whenever a new one is added.
    std::erase_if(units_, [](const std::weak_ptr<AdUnit>& w) { return w.expired(); });
    units_.push_back(unit);
    return unit;
}

// Turns a plain reference into an owning pointer that keeps the unit alive during the provider's
// step; null for a unit not tracked here.
std::shared_ptr<AdUnit> AdsService::shared(AdUnit& unit) {
    for (const auto& w : units_) {
        if (auto u = w.lock(); u.get() == &unit) return u;
    }
    return nullptr;
}

std::shared_ptr<BannerView> AdsService::createBanner(const std::string& unitId, AdSize size, AdPosition position) {
    return track(std::shared_ptr<BannerView>(new BannerView(*this, unitId, size, position)));
}

std::shared_ptr<InterstitialAd> AdsService::createInterstitial(const std::string& unitId) {
    return track(std::shared_ptr<InterstitialAd>(new InterstitialAd(*this, unitId)));
}

std::shared_ptr<RewardedVideoAd> AdsService::rewardedVideo() {
    if (!rewarded_) rewarded_ = track(std::shared_ptr<RewardedVideoAd>(new RewardedVideoAd(*this)));
    return rewarded_;
}

void AdsService::load(AdUnit& unit, const AdRequest& request) {
    if (unit.isLoading() || unit.isShowing() || unit.isDestroyed()) return;
    auto u = shared(unit);
    if (!u) return;
    // Must come before the check below, because markFailedToLoad() ignores a unit that is not
    // Loading.
    unit.state_ = AdState::Loading;
    if (!initialized_) {
        markFailedToLoad(unit, "The ads service has not been initialised.");
        return;
    }
    onLoad(u, request);
}

bool AdsService::show(AdUnit& unit) {
    if (!unit.isLoaded()) return false;
    auto u = shared(unit);
    if (!u) return false;
    // markFailedToShow() raises this flag during onShow(); if it stays down, show() returns true.
    unit.showDeclined_ = false;
    onShow(u);
    return !std::exchange(unit.showDeclined_, false);
}

void AdsService::destroy(AdUnit& unit) {
    onDestroy(unit);
    unit.state_ = AdState::Destroyed;
}

void AdsService::markLoaded(AdUnit& unit) {
    if (unit.state_ != AdState::Loading) return;
    // A banner appears as soon as it loads, so it skips Loaded and show() on it returns false.
    unit.state_ = unit.format() == AdFormat::Banner ? AdState::Showing : AdState::Loaded;
    unit.loaded.emit();
}

void AdsService::markFailedToLoad(AdUnit& unit, const std::string& message) {
    if (unit.state_ != AdState::Loading) return;
    unit.state_ = AdState::FailedToLoad;
    unit.failedToLoad.emit(message);
}

void AdsService::markOpened(AdUnit& unit) {
    if (unit.state_ != AdState::Loaded) return;
    unit.state_ = AdState::Showing;
    unit.opening.emit();
    // A handler of opening may have closed or destroyed the unit, hence the second look at the
    // state.
    if (unit.format() == AdFormat::RewardedVideo && unit.state_ == AdState::Showing) {
        static_cast<RewardedVideoAd&>(unit).started.emit();
    }
}

void AdsService::markRewarded(RewardedVideoAd& unit, const AdReward& reward) {
    if (unit.state_ != AdState::Showing) return;
    unit.rewarded.emit(reward);
    if (unit.state_ == AdState::Showing) unit.completed.emit();
}

void AdsService::markClosed(AdUnit& unit) {
    if (unit.state_ != AdState::Showing) return;
    unit.state_ = AdState::Closed;
    unit.closed.emit();
}

void AdsService::markFailedToShow(AdUnit& unit, const std::string& message) {
    if (unit.state_ != AdState::Loaded) return;
    unit.showDeclined_ = true;
    unit.failedToShow.emit(message);
}

void AdsService::markLeftApplication(AdUnit& unit) {
    if (unit.state_ == AdState::Destroyed) return;
    unit.leftApplication.emit();
}

}  // namespace engine::services
