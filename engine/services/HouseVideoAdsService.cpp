/*
 * Maps named video placements to interstitials on the house ads service, creating each on first
 * use, loading it at once and loading it again whenever it closes.
 */
#include "engine/services/HouseVideoAdsService.h"

#include "engine/services/HouseAdsService.h"

namespace engine::services {

HouseVideoAdsService::HouseVideoAdsService(HouseAdsService& ads) : ads_(ads) {}

HouseVideoAdsService::~HouseVideoAdsService() {
    *alive_ = false;
    for (auto& [name, ad] : placements_) ad->destroy();
}

void HouseVideoAdsService::initialize(const std::string& gameId, bool testMode) {
    if (initialized_) return;
    initialized_ = true;
    gameId_ = gameId;
    testMode_ = testMode;
    if (!ads_.isInitialized()) ads_.initialize(gameId);
    // Creates the default placement now, so its load is under way before the first show().
    placement("");
}

std::shared_ptr<InterstitialAd> HouseVideoAdsService::placement(const std::string& name) {
    auto it = placements_.find(name);
    if (it != placements_.end()) return it->second;
    auto ad = ads_.createInterstitial(name.empty() ? "video" : "video:" + name);
    // The handler holds weak pointers only: an owning one would make the ad keep itself alive.
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<InterstitialAd> weak = ad;
    ad->closed += [alive, weak] {
        if (alive.expired()) return;
        if (auto a = weak.lock()) a->load(AdRequest{});
    };
    ad->load(AdRequest{});
    placements_[name] = ad;
    return ad;
}

bool HouseVideoAdsService::isReady(const std::string& placementName) const {
    if (!initialized_) return false;
    auto it = placements_.find(placementName);
    return it != placements_.end() && it->second->isLoaded();
}

bool HouseVideoAdsService::show(const std::string& placementName) {
    if (!initialized_) return false;
    // An unknown name is created here and has only begun to load; isReady() never creates one.
    auto ad = placement(placementName);
    return ad->show();
}

}  // namespace engine::services
