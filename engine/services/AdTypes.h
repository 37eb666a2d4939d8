#pragma once
// Value types of the ads service: formats, banner size and place, unit states, the request
// a load carries and the reward a rewarded video grants.

#include <map>
#include <string>
#include <vector>

namespace engine::services {

enum class AdFormat { Banner, Interstitial, RewardedVideo };
// SmartBanner: full screen width, height chosen by the service from the screen height.
enum class AdSize { SmartBanner, Standard };
enum class AdPosition { Bottom, Top };
enum class AdState { Idle, Loading, Loaded, FailedToLoad, Showing, Closed, Destroyed };

struct AdRequest {
    std::vector<std::string> keywords;
    std::vector<std::string> testDevices;
    std::map<std::string, std::string> extras;
};

struct AdReward {
    std::string type;
    double amount = 0;
};

const char* adFormatName(AdFormat f);

}  // namespace engine::services
