#pragma once
// The service's single rewarded video: loaded with a unit id, shown, and reloaded after it
// closes. Granting the reward is the game's choice; the service only reports it.

#include "engine/services/AdUnit.h"

namespace engine::services {

class RewardedVideoAd : public AdUnit {
public:
    using AdUnit::load;
    void load(const AdRequest& request, const std::string& unitId) {
        if (isLoading() || isShowing() || isDestroyed()) return;
        setUnitId(unitId);
        load(request);
    }

    Signal<> started;
    Signal<const AdReward&> rewarded;
    Signal<> completed;

private:
    friend class AdsService;
    explicit RewardedVideoAd(AdsService& s) : AdUnit(s, AdFormat::RewardedVideo, "") {}
};

}  // namespace engine::services
