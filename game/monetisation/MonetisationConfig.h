#pragma once
// The game's own registrations with its services, read from the "ads", "backend",
// "analytics" and "store" sections of assets/config/services.json. None of these values is
// ever written to the log.

#include <string>

namespace engine::services {
class ServiceConfig;
}

namespace game {

struct MonetisationConfig {
    std::string adsAppId;
    std::string bannerUnitId;
    std::string interstitialUnitId;
    std::string rewardedVideoUnitId;
    std::string switchRecordId;
    std::string analyticsAppKey;
    // The store's web page of a package is this address followed by the package name.
    std::string storeWebAddress = "https://play.google.com/store/apps/details?id=";

    static MonetisationConfig from(const engine::services::ServiceConfig& config);
    // The running services' configuration; built-in defaults when no services run.
    static MonetisationConfig current();
    // An application package name: dot-separated parts of letters, digits and '_', each
    // starting with a letter, at least two parts, at most 255 characters.
    static bool validPackageName(const std::string& name);
};

}  // namespace game
