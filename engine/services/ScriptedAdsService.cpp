/*
 * Stands in for a real advert service by keeping two lists: a log of requests in calls_ and weak
 * references to units whose load is still open in loading_. A load leaves the second list when the
 * test finishes or fails it, when update() answers it, or when its unit is destroyed. The weak
 * references mean that a waiting load does not keep its unit alive.
 */
#include "engine/services/ScriptedAdsService.h"

#include <algorithm>

namespace engine::services {

void ScriptedAdsService::answerLoadsAutomatically(bool succeed, std::string failureMessage) {
    automatic_ = Automatic{succeed, std::move(failureMessage)};
}

std::vector<std::shared_ptr<AdUnit>> ScriptedAdsService::loading() const {
    std::vector<std::shared_ptr<AdUnit>> out;
    for (const auto& w : loading_) {
        // A unit may have gone, or stopped loading by another path, since it was listed, so both
        // are checked here.
        if (auto u = w.lock(); u && u->isLoading()) out.push_back(u);
    }
    return out;
}

bool ScriptedAdsService::finishLoad(AdUnit& unit) {
    if (!unit.isLoading()) return false;
    // The entry goes before markLoaded runs, so a load of the same unit begun during that call
    // would keep its new entry.
    std::erase_if(loading_, [&](const auto& w) { return w.expired() || w.lock().get() == &unit; });
    markLoaded(unit);
    return true;
}

bool ScriptedAdsService::failLoad(AdUnit& unit, const std::string& message) {
    if (!unit.isLoading()) return false;
    std::erase_if(loading_, [&](const auto& w) { return w.expired() || w.lock().get() == &unit; });
    markFailedToLoad(unit, message);
    return true;
}

void ScriptedAdsService::reward(RewardedVideoAd& unit, AdReward r) { markRewarded(unit, r); }
void ScriptedAdsService::leaveApplication(AdUnit& unit) { markLeftApplication(unit); }
void ScriptedAdsService::close(AdUnit& unit) { markClosed(unit); }

void ScriptedAdsService::update(float) {
    if (!automatic_) return;
    std::vector<std::shared_ptr<AdUnit>> due = loading();
    // Cleared before answering: a load begun during the loop lands in the emptied list and waits
    // for the next update(). The shared pointers in due keep the units alive meanwhile.
    loading_.clear();
    for (auto& u : due) {
        if (automatic_->succeed) markLoaded(*u);
        else markFailedToLoad(*u, automatic_->message);
    }
}

int ScriptedAdsService::count(const std::string& what, AdFormat format) const {
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) {
        // An "initialize" call belongs to no unit and is stored with Banner as a filler, so the
        // format is ignored for it.
        return c.what == what && (what == "initialize" || c.format == format);
    }));
}

void ScriptedAdsService::onInitialize(const std::string& appId) { calls_.push_back({"initialize", AdFormat::Banner, appId}); }

void ScriptedAdsService::onLoad(const std::shared_ptr<AdUnit>& unit, const AdRequest&) {
    calls_.push_back({"load", unit->format(), unit->unitId()});
    loading_.push_back(unit);
}

void ScriptedAdsService::onShow(const std::shared_ptr<AdUnit>& unit) {
    calls_.push_back({"show", unit->format(), unit->unitId()});
    if (unit->format() != AdFormat::Banner) markOpened(*unit);
}

void ScriptedAdsService::onDestroy(AdUnit& unit) {
    calls_.push_back({"destroy", unit.format(), unit.unitId()});
    std::erase_if(loading_, [&](const auto& w) { return w.expired() || w.lock().get() == &unit; });
}

}  // namespace engine::services
