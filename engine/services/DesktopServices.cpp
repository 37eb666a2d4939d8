/*
 * Builds the services from the configuration and steps them each frame. The constructor follows
 * their dependencies: folders come first because file names are resolved against them, then the
 * web client that the reachability probe and the REST backend are given, and the browser that the
 * phone bridge and house ads share. Timings and limits are clamped to fixed ranges, and a file
 * name or backend provider that cannot be used is replaced by a default with a warning.
 */
#include "engine/services/DesktopServices.h"

#include "engine/core/Log.h"
#include "engine/net/SystemReachability.h"
#include "engine/net/WebClient.h"
#include "engine/services/DesktopPhoneBridge.h"
#include "engine/services/EmbeddedBackend.h"
#include "engine/services/HouseAdsService.h"
#include "engine/services/HouseVideoAdsService.h"
#include "engine/services/JsonLinesAnalytics.h"
#include "engine/services/RestBackend.h"
#include "engine/services/ServicePaths.h"
#include "engine/services/SystemUrlOpener.h"

#include <algorithm>

namespace engine::services {
namespace {

// A configured file name stays inside its folder.
std::string inside(const std::string& folder, const std::string& name, const std::string& fallback) {
    // "sub/a.json" is plain; "/a.json", "../a.json" and even "a..b" are not, because ".." is
    // refused anywhere in the name.
    bool plain = !name.empty() && name.find("..") == std::string::npos && name.front() != '/';
    // An empty name takes the fallback without a warning.
    if (!name.empty() && !plain) {
        core::Debug::logWarning("Service configuration: \"" + name + "\" is not a plain relative name; using \"" +
                                fallback + "\".");
    }
    return folder + "/" + (plain ? name : fallback);
}

}  // namespace

ServiceConfig DesktopServices::loadConfig(const std::string& assetsDirectory) {
    std::string assets = assetsDirectory.empty() ? ServicePaths::assetsDirectory() : assetsDirectory;
    return ServiceConfig::load(assets + "/config/services.json");
}

net::NetSettings DesktopServices::netSettings(const ServiceConfig& c) {
    net::NetSettings s;
    auto clampLong = [&](const char* key, long value, long lo, long hi) {
        // The value already in NetSettings serves as the default and is clamped too. A configured
        // connectTimeoutMs of 50 becomes 100.
        return static_cast<long>(std::clamp<int64_t>(c.getInt(key, value), lo, hi));
    };
    s.connectTimeoutMs = clampLong("connectTimeoutMs", s.connectTimeoutMs, 100, 120000);
    s.totalTimeoutMs = clampLong("totalTimeoutMs", s.totalTimeoutMs, 100, 600000);
    s.lowSpeedBytesPerSec = clampLong("lowSpeedBytesPerSec", s.lowSpeedBytesPerSec, 1, 1 << 30);
    s.lowSpeedSeconds = clampLong("lowSpeedSeconds", s.lowSpeedSeconds, 1, 600);
    // Clamped while still signed: a negative number becomes 1024, where casting it first would
    // wrap to a huge size_t.
    s.maxBytes = static_cast<size_t>(std::clamp<int64_t>(c.getInt("maxBytes", static_cast<int64_t>(s.maxBytes)), 1024, 1LL << 30));
    s.maxRedirects = static_cast<int>(std::clamp<int64_t>(c.getInt("maxRedirects", s.maxRedirects), 0, 20));
    s.allowLoopbackHttp = c.getBool("allowLoopbackHttp", false);
    s.caInfoPath = c.getString("caInfoPath");
    return s;
}

DesktopServices::DesktopServices(const ServiceConfig& config, Folders folders) : folders_(std::move(folders)) {
    if (folders_.assets.empty()) folders_.assets = ServicePaths::assetsDirectory();
    if (folders_.data.empty()) folders_.data = ServicePaths::dataDirectory();

    // Must exist before reachability_ and backend_, which may be given a reference to it. The
    // header declares it above them, so it is also destroyed after them; keep that order when
    // adding members.
    web_ = std::make_unique<net::WebClient>(netSettings(config.section("net")));

    ServiceConfig bridge = config.section("bridge");
    browser_ = std::make_unique<SystemUrlOpener>(bridge.getString("browser", "xdg-open"), false);
    std::string storeProgram = bridge.getString("storeHandler");
    // With no program configured the pointer stays null, and the bridge then answers store intents
    // with its not-found error.
    if (!storeProgram.empty()) storeHandler_ = std::make_unique<SystemUrlOpener>(storeProgram, true);
    bridge_ = std::make_unique<DesktopPhoneBridge>(*browser_, storeHandler_.get(),
                                                   bridge.getString("storePackage", "com.android.vending"));

    std::string probe = config.getString("reachability.probeUrl");
    // Without a probe URL the reachability object is built without the web client.
    reachability_ = probe.empty() ? std::make_unique<net::SystemReachability>()
                                  : std::make_unique<net::SystemReachability>(*web_, probe);

    ServiceConfig backend = config.section("backend");
    std::string provider = backend.getString("provider", "embedded");
    if (provider == "rest") {
        RestBackendConfig rc = RestBackendConfig::fromConfig(backend);
        // Leaves backend_ null and rest_ false, so the embedded store below is used and
        // usesRestBackend() reports what really runs.
        if (rc.baseUrl.empty()) {
            core::Debug::logWarning("Backend: provider \"rest\" needs \"baseUrl\"; using the embedded store instead.");
        } else {
            backend_ = std::make_unique<RestBackend>(*web_, std::move(rc));
            rest_ = true;
        }
    } else if (provider != "embedded") {
        core::Debug::logWarning("Backend: unknown provider \"" + provider + "\"; using the embedded store.");
    }
    // Null in three cases: "embedded" was chosen, the provider is unknown, or "rest" had no base
    // URL.
    if (!backend_) {
        // The store file lies in the data folder and the seed in the assets folder, each with its
        // own fallback name.
        backend_ = std::make_unique<EmbeddedBackend>(
            inside(folders_.data, backend.getString("store", "backend.json"), "backend.json"),
            inside(folders_.assets, backend.getString("seed", "config/backend-seed.json"), "config/backend-seed.json"));
    }

    ServiceConfig ads = config.section("ads");
    HouseAdsSettings hs;
    hs.directory = inside(folders_.assets, ads.getString("directory", "ads"), "ads");
    hs.loadDelaySeconds = static_cast<float>(std::clamp(ads.getNumber("loadDelaySeconds", hs.loadDelaySeconds), 0.0, 60.0));
    hs.rewardDelaySeconds =
        static_cast<float>(std::clamp(ads.getNumber("rewardDelaySeconds", hs.rewardDelaySeconds), 0.0, 120.0));
    hs.reward.type = ads.getString("rewardType", hs.reward.type);
    hs.reward.amount = ads.getNumber("rewardAmount", hs.reward.amount);
    ServiceConfig cap = ads.section("frequencyCap");
    hs.cap.skipFirstMoments = static_cast<int>(std::clamp<int64_t>(cap.getInt("skipFirstMoments", hs.cap.skipFirstMoments), 0, 1000));
    hs.cap.maxPerMoment = static_cast<int>(std::clamp<int64_t>(cap.getInt("maxPerMoment", hs.cap.maxPerMoment), 0, 1000));
    hs.cap.momentSeconds = static_cast<float>(std::clamp(cap.getNumber("momentSeconds", hs.cap.momentSeconds), 0.0, 3600.0));
    houseAds_ = std::make_unique<HouseAdsService>(hs, browser_.get());
    // Works on the same house ads object, so update() has no separate step for it.
    videoAds_ = std::make_unique<HouseVideoAdsService>(*houseAds_);

    analytics_ = std::make_unique<JsonLinesAnalytics>(
        inside(folders_.data, config.getString("analytics.file", "analytics.jsonl"), "analytics.jsonl"));
}

// Defined here because deleting through the unique_ptr members needs the complete types, which the
// header only forward-declares.
DesktopServices::~DesktopServices() = default;

// Not inline, since the header cannot see that HouseAdsService derives from AdsService.
AdsService& DesktopServices::ads() { return *houseAds_; }

void DesktopServices::update(float dt) {
    // The web client goes first, so work that its callbacks defer on the backend still runs in
    // this frame.
    web_->pump();
    backend_->pump();
    houseAds_->update(dt);
}

}  // namespace engine::services
