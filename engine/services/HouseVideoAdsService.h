#pragma once
// Desktop video ads: each placement is a house interstitial on the house ads service,
// loaded at initialisation and again after every showing.

#include "engine/services/VideoAdsService.h"

#include <map>
#include <memory>
#include <string>

namespace engine::services {

class HouseAdsService;
class InterstitialAd;

class HouseVideoAdsService : public VideoAdsService {
public:
    // The house ads service must outlive this object.
    explicit HouseVideoAdsService(HouseAdsService& ads);
    ~HouseVideoAdsService() override;

    void initialize(const std::string& gameId, bool testMode) override;
    bool isInitialized() const override { return initialized_; }
    bool isReady(const std::string& placement = "") const override;
    bool show(const std::string& placement = "") override;

    const std::string& gameId() const { return gameId_; }
    bool testMode() const { return testMode_; }

private:
    std::shared_ptr<InterstitialAd> placement(const std::string& name);

    HouseAdsService& ads_;
    bool initialized_ = false;
    bool testMode_ = false;
    std::string gameId_;
    std::map<std::string, std::shared_ptr<InterstitialAd>> placements_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine::services
