#pragma once
// Ads for tests: every call is recorded, and the test decides when each load ends and
// how (finishLoad / failLoad, or an automatic answer on the next update()), and when a
// showing advert rewards, leaves the app or closes.

#include "engine/services/AdsService.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::services {

class ScriptedAdsService : public AdsService {
public:
    struct Call {
        std::string what;  // "initialize", "load", "show", "destroy"
        AdFormat format = AdFormat::Banner;
        std::string unitId;  // app id for "initialize"
    };

    // Answer every load on the next update(): success, or failure with this message.
    void answerLoadsAutomatically(bool succeed, std::string failureMessage = "No fill.");
    void answerLoadsByHand() { automatic_.reset(); }

    // Units whose load waits for the test, oldest first.
    std::vector<std::shared_ptr<AdUnit>> loading() const;
    bool finishLoad(AdUnit& unit);
    bool failLoad(AdUnit& unit, const std::string& message);

    void reward(RewardedVideoAd& unit, AdReward reward = {"coins", 1});
    void leaveApplication(AdUnit& unit);
    void close(AdUnit& unit);

    void update(float dt) override;
    const std::vector<Call>& calls() const { return calls_; }
    int count(const std::string& what, AdFormat format) const;

protected:
    void onInitialize(const std::string& appId) override;
    void onLoad(const std::shared_ptr<AdUnit>& unit, const AdRequest& request) override;
    void onShow(const std::shared_ptr<AdUnit>& unit) override;
    void onDestroy(AdUnit& unit) override;

private:
    struct Automatic {
        bool succeed;
        std::string message;
    };
    std::optional<Automatic> automatic_;
    std::vector<std::weak_ptr<AdUnit>> loading_;
    std::vector<Call> calls_;
};

}  // namespace engine::services
