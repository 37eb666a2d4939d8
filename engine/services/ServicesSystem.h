#pragma once
// The running game's services: web client, reachability, ads, video ads, cloud backend,
// analytics and phone bridge, with the configuration they were made from. The frame pumps
// network answers and advances adverts once per frame, in the input phase; components find
// the services through ServicesSystem::find() instead of globals of their own.

#include "engine/core/Engine.h"
#include "engine/services/ServiceConfig.h"

#include <memory>
#include <string>

namespace engine::net {
class WebClient;
class NetworkReachability;
}  // namespace engine::net

namespace engine::services {

class AdsService;
class AnalyticsService;
class CloudBackend;
class DesktopServices;
class HouseAdsService;
class PhoneBridge;
class UrlOpener;
class VideoAdsService;

class ServicesSystem : public core::EngineSystem {
public:
    // Services handed in whole (tests, other platforms). Any part may be missing; callers
    // then skip what needs it. Declared so that users are destroyed before what they use.
    struct Parts {
        std::unique_ptr<net::WebClient> web;
        std::unique_ptr<net::NetworkReachability> reachability;
        std::unique_ptr<UrlOpener> browser;
        std::unique_ptr<UrlOpener> storeHandler;
        std::unique_ptr<PhoneBridge> bridge;
        std::unique_ptr<AdsService> ads;
        std::unique_ptr<VideoAdsService> videoAds;
        std::unique_ptr<CloudBackend> backend;
        std::unique_ptr<AnalyticsService> analytics;
    };

    // The desktop services, configured from <assets>/config/services.json (empty: the
    // default assets folder).
    ServicesSystem();
    explicit ServicesSystem(const std::string& assetsDirectory);
    ServicesSystem(ServiceConfig config, Parts parts, std::string assetsDirectory = "");
    ~ServicesSystem() override;

    // The running engine's services, or nullptr when none are installed.
    static ServicesSystem* find();

    void onInput() override;
    // Delivers network and backend answers, advances adverts by dt seconds of real time.
    void update(float dt);

    const ServiceConfig& config() const { return config_; }
    const std::string& assetsDirectory() const { return assets_; }

    net::WebClient* web() const { return web_; }
    net::NetworkReachability* reachability() const { return reachability_; }
    AdsService* ads() const { return ads_; }
    VideoAdsService* videoAds() const { return videoAds_; }
    CloudBackend* backend() const { return backend_; }
    AnalyticsService* analytics() const { return analytics_; }
    PhoneBridge* bridge() const { return bridge_; }
    // The desktop house adverts (the overlay to draw), when the desktop services run.
    HouseAdsService* houseAds() const { return houseAds_; }

    // False when no reachability is known or it reports no route to the internet.
    bool internetReachable() const;

    // Opens an https or market address with a view intent through the phone bridge (the
    // browser or the store app answers). False, with a sentence in `error`, when the address
    // is refused or nothing could take it. Logs nothing itself.
    bool openUrl(const std::string& url, std::string* error = nullptr);

private:
    void adopt();

    ServiceConfig config_;
    std::string assets_;
    std::unique_ptr<DesktopServices> desktop_;
    Parts parts_;
    net::WebClient* web_ = nullptr;
    net::NetworkReachability* reachability_ = nullptr;
    AdsService* ads_ = nullptr;
    VideoAdsService* videoAds_ = nullptr;
    CloudBackend* backend_ = nullptr;
    AnalyticsService* analytics_ = nullptr;
    PhoneBridge* bridge_ = nullptr;
    HouseAdsService* houseAds_ = nullptr;
};

}  // namespace engine::services
