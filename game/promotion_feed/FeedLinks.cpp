/*
 * Opens feed links through the running services, trying the link itself first and, for a market
 * link that was not taken, a store web page built from its package name.
 */
#include "game/promotion_feed/FeedLinks.h"

#include <cctype>

#include "engine/core/Log.h"
#include "engine/net/UrlPolicy.h"
#include "engine/services/ServicesSystem.h"
#include "engine/services/UrlOpener.h"
#include "game/promotion_feed/FeedConfig.h"

namespace game {

std::string FeedLinks::webPageFor(const std::string& marketLink, const std::string& storeWebAddress) {
    constexpr std::string_view prefix = "market://details?id=";
    if (marketLink.size() <= prefix.size()) return "";
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(marketLink[i])) != prefix[i]) return "";
    }
    std::string package = marketLink.substr(prefix.size());
    size_t end = package.find('&');
    if (end != std::string::npos) package.resize(end);
    if (package.empty()) return "";
    return storeWebAddress + engine::net::UrlPolicy::encodeComponent(package);
}

bool FeedLinks::open(const std::string& link) {
    if (!engine::services::UrlOpener::acceptable(link, true)) {
        engine::core::Debug::logWarning("A feed link was not opened: only https and market addresses are opened.");
        return false;
    }
    auto* services = engine::services::ServicesSystem::find();
    if (!services) return false;
    std::string error;
    if (services->openUrl(link, &error)) return true;
    std::string web = webPageFor(link, FeedConfig::current().storeWebAddress);
    // web is empty for an https link, so such a link gets one attempt only.
    if (!web.empty() && services->openUrl(web, &error)) return true;
    engine::core::Debug::logWarning("A feed link could not be opened: no browser or store app took it.");
    return false;
}

}  // namespace game
