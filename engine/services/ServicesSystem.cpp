/*
 * Gives the game one place to reach its services, through plain pointers that may be null. The
 * objects behind them are owned either by desktop_, when built from an assets folder, or by
 * parts_, when handed in whole; the constructors set the pointers once and the rest of the code
 * does not care which. Each frame onInput() calls update(), which pumps web and backend answers
 * and then advances the adverts.
 */
#include "engine/services/ServicesSystem.h"

#include "engine/core/Time.h"
#include "engine/net/NetworkReachability.h"
#include "engine/net/WebClient.h"
#include "engine/services/AdsService.h"
#include "engine/services/AnalyticsService.h"
#include "engine/services/CloudBackend.h"
#include "engine/services/DesktopServices.h"
#include "engine/services/HouseAdsService.h"
#include "engine/services/PhoneBridge.h"
#include "engine/services/ServicePaths.h"
#include "engine/services/UrlOpener.h"
#include "engine/services/VideoAdsService.h"

namespace engine::services {

ServicesSystem::ServicesSystem() : ServicesSystem(std::string()) {}

ServicesSystem::ServicesSystem(const std::string& assetsDirectory)
    : assets_(assetsDirectory.empty() ? ServicePaths::assetsDirectory() : assetsDirectory) {
    // The configuration must be loaded first, since the desktop services are built from it.
    config_ = DesktopServices::loadConfig(assets_);
    DesktopServices::Folders folders;
    folders.assets = assets_;
    desktop_ = std::make_unique<DesktopServices>(config_, folders);
    web_ = &desktop_->web();
    reachability_ = &desktop_->reachability();
    ads_ = &desktop_->ads();
    houseAds_ = &desktop_->houseAds();
    videoAds_ = &desktop_->videoAds();
    backend_ = &desktop_->backend();
    analytics_ = &desktop_->analytics();
    bridge_ = &desktop_->bridge();
}

ServicesSystem::ServicesSystem(ServiceConfig config, Parts parts, std::string assetsDirectory)
    : config_(std::move(config)),
      assets_(assetsDirectory.empty() ? ServicePaths::assetsDirectory() : std::move(assetsDirectory)),
      parts_(std::move(parts)) {
    adopt();
}

// Defined here because destroying the unique_ptr members needs the full types, which the header
// only declares.
ServicesSystem::~ServicesSystem() = default;

void ServicesSystem::adopt() {
    web_ = parts_.web.get();
    reachability_ = parts_.reachability.get();
    ads_ = parts_.ads.get();
    // Found by type, so it stays null when the adverts are missing or of another kind.
    houseAds_ = dynamic_cast<HouseAdsService*>(ads_);
    videoAds_ = parts_.videoAds.get();
    backend_ = parts_.backend.get();
    analytics_ = parts_.analytics.get();
    bridge_ = parts_.bridge.get();
}

ServicesSystem* ServicesSystem::find() { return core::Engine::instance().system<ServicesSystem>(); }

// Unscaled time is used so that adverts follow real time, not the game's time scale.
void ServicesSystem::onInput() { update(core::Time::unscaledDeltaTime()); }

void ServicesSystem::update(float dt) {
    if (web_) web_->pump();
    if (backend_) backend_->pump();
    if (ads_) ads_->update(dt);
}

bool ServicesSystem::internetReachable() const { return reachability_ && reachability_->isReachable(); }

bool ServicesSystem::openUrl(const std::string& url, std::string* error) {
    if (!UrlOpener::acceptable(url, true, error)) return false;
    if (!bridge_) {
        if (error) *error = "No phone bridge is set up to open addresses.";
        return false;
    }
    PhoneBridge& b = *bridge_;
    std::string failure;
    // Keeps the first error text and tells the nested steps below whether to go on.
    auto ok = [&failure](const BridgeResult& r) {
        if (!r.ok() && failure.empty()) failure = r.error;
        return r.ok();
    };
    // Builds the equivalent of new Intent(), setAction(ACTION_VIEW), setData(Uri.parse(url)) and
    // currentActivity.startActivity(intent). Each step runs only if the one before it succeeded.
    BridgeResult intent = b.newObject("android.content.Intent");
    BridgeResult uri;
    if (ok(intent)) {
        BridgeResult action = b.getStatic("android.content.Intent", "ACTION_VIEW");
        if (ok(action) && ok(b.call(intent.value, "setAction", {action.value}))) {
            uri = b.callStatic("android.net.Uri", "parse", {BridgeValue(url)});
            if (ok(uri) && ok(b.call(intent.value, "setData", {uri.value}))) {
                BridgeResult activity = b.getStatic(PhoneBridge::kPlayerClass, "currentActivity");
                if (ok(activity)) ok(b.call(activity.value, "startActivity", {intent.value}));
            }
        }
    }
    // Reached on success and on failure alike, so these two handles are given back even when the
    // chain stops midway. The check skips one that was never obtained.
    if (uri.value.isObject()) b.release(uri.value);
    if (intent.value.isObject()) b.release(intent.value);
    if (!failure.empty()) {
        if (error) *error = failure;
        return false;
    }
    return true;
}

}  // namespace engine::services
