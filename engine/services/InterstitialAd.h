#pragma once
// A full-screen advert shown between screens. Each object is shown at most once; a new one
// is created for the next showing.

#include "engine/services/AdUnit.h"

namespace engine::services {

class InterstitialAd : public AdUnit {
private:
    friend class AdsService;
    InterstitialAd(AdsService& s, std::string unitId) : AdUnit(s, AdFormat::Interstitial, std::move(unitId)) {}
};

}  // namespace engine::services
