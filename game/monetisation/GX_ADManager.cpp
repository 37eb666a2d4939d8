#include "game/monetisation/GX_ADManager.h"

// The adverts themselves come with the ads service; until then the manager records the
// requests the match makes of it.
void GX_ADManager::ShowInterstitial() { ++interstitialRequests; }
void GX_ADManager::ShowRewardBasedVideo() { ++rewardedRequests; }
