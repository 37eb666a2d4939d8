#pragma once
// The real desktop services wired from assets/config/services.json: web client, network
// reachability, house ads and video ads, the backend (embedded store by default, REST when
// configured), JSON-lines analytics and the phone bridge with the system browser.
// update() is the one call the frame makes for all of them.

#include "engine/services/ServiceConfig.h"

#include <memory>
#include <string>

namespace engine::net {
class WebClient;
class NetworkReachability;
struct NetSettings;
}  // namespace engine::net

namespace engine::services {

class AdsService;
class AnalyticsService;
class CloudBackend;
class HouseAdsService;
class PhoneBridge;
class UrlOpener;
class VideoAdsService;

class DesktopServices {
public:
    struct Folders {
        std::string assets;  // empty: ServicePaths::assetsDirectory()
        std::string data;    // empty: ServicePaths::dataDirectory()
    };

    // Reads <assets>/config/services.json (one log line and defaults when missing or malformed).
    static ServiceConfig loadConfig(const std::string& assetsDirectory = "");
    static net::NetSettings netSettings(const ServiceConfig& net);

    explicit DesktopServices(const ServiceConfig& config, Folders folders = {});
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    // Delivers network answers and backend replies, advances adverts. Once per frame, real time.
    void update(float dt);

    net::WebClient& web() { return *web_; }
    net::NetworkReachability& reachability() { return *reachability_; }
    AdsService& ads();
    HouseAdsService& houseAds() { return *houseAds_; }
    VideoAdsService& videoAds() { return *videoAds_; }
    CloudBackend& backend() { return *backend_; }
    AnalyticsService& analytics() { return *analytics_; }
    PhoneBridge& bridge() { return *bridge_; }
    const Folders& folders() const { return folders_; }
    bool usesRestBackend() const { return rest_; }

private:
    Folders folders_;
    bool rest_ = false;
    std::unique_ptr<net::WebClient> web_;
    std::unique_ptr<UrlOpener> browser_;
    std::unique_ptr<UrlOpener> storeHandler_;
    std::unique_ptr<net::NetworkReachability> reachability_;
    std::unique_ptr<CloudBackend> backend_;
    std::unique_ptr<HouseAdsService> houseAds_;
    std::unique_ptr<VideoAdsService> videoAds_;
    std::unique_ptr<PhoneBridge> bridge_;
    std::unique_ptr<AnalyticsService> analytics_;
};

}  // namespace engine::services
