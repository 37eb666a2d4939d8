/*
 * Turns the services configuration into a FeedConfig value, using a publisher's enum value both as
 * its index into addresses and, through channelKey, as its configuration key, so enum, switch,
 * array size and the 0 to 4 bounds must change together.
 */
#include "game/promotion_feed/FeedConfig.h"

#include "engine/services/ServiceConfig.h"
#include "engine/services/ServicesSystem.h"
#include "engine/services/UrlOpener.h"

namespace game {

const char* FeedConfig::channelKey(ChannelName channel) {
    switch (channel) {
        case ChannelName::Brindlewick: return "Brindlewick";
        case ChannelName::Harrowfen: return "Harrowfen";
        case ChannelName::Pellucan: return "Pellucan";
        case ChannelName::Ostrivale: return "Ostrivale";
        case ChannelName::Tamsk: return "Tamsk";
    }
    return nullptr;
}

FeedConfig FeedConfig::from(const engine::services::ServiceConfig& config) {
    FeedConfig c;
    for (int i = 0; i < 5; ++i) {
        // Value 0 reads "feed.addresses.Brindlewick"; staying within 0 to 4 matters because
        // channelKey returns null beyond.
        c.addresses[i] = config.getString(std::string("feed.addresses.") + channelKey(static_cast<ChannelName>(i)));
    }
    c.videoAdsGameId = config.getString("videoAds.gameId");
    c.ownPackage = config.getString("store.ownPackage");
    std::string web = config.getString("store.webDetailsAddress", c.storeWebAddress);
    if (engine::services::UrlOpener::acceptable(web, false)) c.storeWebAddress = web;
    return c;
}

FeedConfig FeedConfig::current() {
    if (auto* services = engine::services::ServicesSystem::find()) return from(services->config());
    // Without services the addresses are empty, but storeWebAddress keeps its default.
    return FeedConfig{};
}

std::optional<std::string> FeedConfig::address(ChannelName channel) const {
    int i = static_cast<int>(channel);
    // The range test comes first so that an outside value never indexes the array.
    if (i < 0 || i > 4 || addresses[i].empty()) return std::nullopt;
    return addresses[i];
}

}  // namespace game
