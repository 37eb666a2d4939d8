/*
 * Builds the game's service settings from the loaded configuration and checks application package
 * names. A missing or unacceptable store address leaves the built-in one in place.
 */
#include "game/monetisation/MonetisationConfig.h"

#include <cctype>

#include "engine/services/ServiceConfig.h"
#include "engine/services/ServicesSystem.h"
#include "engine/services/UrlOpener.h"

namespace game {

MonetisationConfig MonetisationConfig::from(const engine::services::ServiceConfig& config) {
    MonetisationConfig c;
    c.adsAppId = config.getString("ads.appId");
    c.bannerUnitId = config.getString("ads.bannerUnitId");
    c.interstitialUnitId = config.getString("ads.interstitialUnitId");
    c.rewardedVideoUnitId = config.getString("ads.rewardedVideoUnitId");
    c.switchRecordId = config.getString("backend.switchRecordId");
    c.analyticsAppKey = config.secret("analytics.appKey");
    // The built-in address is passed as the fallback, so a missing key yields it again.
    std::string web = config.getString("store.webDetailsAddress", c.storeWebAddress);
    if (engine::services::UrlOpener::acceptable(web, false)) c.storeWebAddress = web;
    return c;
}

MonetisationConfig MonetisationConfig::current() {
    if (auto* services = engine::services::ServicesSystem::find()) return from(services->config());
    return MonetisationConfig{};
}

bool MonetisationConfig::validPackageName(const std::string& name) {
    if (name.empty() || name.size() > 255) return false;
    int parts = 0;
    bool partStart = true;
    for (char ch : name) {
        // std::isalpha and std::isalnum are undefined for negative values, which a plain char can
        // hold for non-ASCII bytes.
        auto c = static_cast<unsigned char>(ch);
        if (ch == '.') {
            if (partStart) return false;
            partStart = true;
            continue;
        }
        if (partStart) {
            if (!std::isalpha(c)) return false;
            ++parts;
            partStart = false;
        } else if (!std::isalnum(c) && ch != '_') {
            return false;
        }
    }
    // "com.game" ends inside its second part and passes; "com." fails because a part is still due,
    // and "game" because it has only one.
    return !partStart && parts >= 2;
}

}  // namespace game
