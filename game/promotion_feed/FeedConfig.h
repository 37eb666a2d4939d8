#pragma once
// The feed's configuration from the "feed", "videoAds" and "store" sections of
// assets/config/services.json: one feed address per publisher, the video-ads game id and the
// game's own store package (its entry is taken out of the portrait list).
//
// Feed addresses are https addresses, or "bundled:<path>" for a file shipped under the
// assets folder (offline feeds); see FeedDownload.

#include <optional>
#include <string>

#include "game/promotion_feed/ChannelName.h"

namespace engine::services {
class ServiceConfig;
}

namespace game {

struct FeedConfig {
    std::string addresses[5];
    std::string videoAdsGameId;
    std::string ownPackage;
    std::string storeWebAddress = "https://play.google.com/store/apps/details?id=";

    static FeedConfig from(const engine::services::ServiceConfig& config);
    // The running services' configuration; empty values when no services run.
    static FeedConfig current();
    // The address of a publisher; nothing for a value outside the five publishers or an
    // address that is not configured.
    std::optional<std::string> address(ChannelName channel) const;
    static const char* channelKey(ChannelName channel);
};

}  // namespace game
