#pragma once
// The advert manager of the scene. The player's leader asks it for the end-of-match adverts;
// it decides whether each is shown.

#include "engine/core/Component.h"

class GX_ADManager : public engine::core::BehaviourOf<GX_ADManager> {
public:
    static inline engine::core::Ref<GX_ADManager> _instance;

    virtual void ShowInterstitial();
    virtual void ShowRewardBasedVideo();
    int interstitialRequests = 0;
    int rewardedRequests = 0;
};
