/*
 * Drives the game's adverts and its promotion dialog through the running services. start() finds a
 * backend, sets up the ad service, asks for the switch record, requests the ads and then hooks the
 * handlers; onDestroy() unhooks them. The switch record lands in mg, whose isShowAd decides
 * whether a loaded interstitial or rewarded video may show. Separately, the first focus change
 * fetches the promotion record, and SetTips() fills the dialog and hands it RotateGooglePlay(),
 * which tries the store app and then the web page.
 */
#include "game/monetisation/GX_ADManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/services/AdsService.h"
#include "engine/services/CloudBackend.h"
#include "engine/services/PhoneBridge.h"
#include "engine/services/ServicesSystem.h"
#include "engine/ui/Button.h"
#include "game/monetisation/DialogInfo.h"
#include "game/monetisation/MonetisationConfig.h"
#include "game/monetisation/_TipsAD.h"

namespace game {

using engine::core::Debug;
using engine::core::Ref;
namespace services = engine::services;

namespace {

constexpr const char* kQueryFailed = "查询失败, 失败原因为： ";

// Null when no services are running, so each caller checks the result.
services::ServicesSystem* runningServices() { return services::ServicesSystem::find(); }

// A handler that calls a member of the manager while it exists.
template <class... Args>
std::function<void(Args...)> bound(Ref<GX_ADManager> self, void (GX_ADManager::*fn)(Args...)) {
    // Args comes from the member's own signature, so the returned function takes exactly the
    // parameters the signal passes on. Once the manager is gone the call does nothing.
    return [self, fn](Args... args) {
        if (GX_ADManager* m = self.get()) (m->*fn)(args...);
    };
}

// Adds a handler to a signal of an ad unit and returns how to take it off again.
template <class S>
std::function<void()> attach(const std::shared_ptr<services::AdUnit>& unit, S& signal, typename S::Handler handler) {
    size_t id = signal.add(std::move(handler));
    // s points into the unit, so it is valid only while the unit lives. The weak pointer lets the
    // remover test that without keeping the unit alive, which matters because RequestInsert() can
    // replace the interstitial after its handlers were attached.
    std::weak_ptr<services::AdUnit> owner = unit;
    S* s = &signal;
    return [owner, s, id] {
        if (owner.lock()) s->remove(id);
    };
}

}  // namespace

void GX_ADManager::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) { l.get(j, "tipsad", tipsad); }

void GX_ADManager::awake() { _instance = this; }

void GX_ADManager::start() {
    // A backend that was set beforehand is kept; the services' own is only the fallback.
    if (!backend) {
        if (auto* s = runningServices()) backend = s->backend();
    }
    Init();
    GetRecoard();
    RequestInsert();
    RequestBanner();
    RequestRevardAD();
    // Must follow Init() and RequestInsert(), because it binds only to the ad units that exist by
    // then.
    attachHandlers();
}

void GX_ADManager::onApplicationFocus(bool) {
    // The first focus change, gained or lost, asks for the promotion. The flag is set before the
    // query, so a failed query is not repeated by later changes.
    if (isf) return;
    isf = true;
    showTips();
}

void GX_ADManager::onDestroy() { detachHandlers(); }

void GX_ADManager::attachHandlers() {
    // Each handler holds this reference instead of the bare pointer, so an event that arrives late
    // finds null and is dropped.
    Ref<GX_ADManager> self(this);
    if (auto v = rewardBasedVideo) {
        links_.detach.push_back(attach(v, v->loaded, bound(self, &GX_ADManager::HandleRewardBasedVideoLoaded)));
        links_.detach.push_back(attach(v, v->failedToLoad, bound(self, &GX_ADManager::HandleRewardBasedVideoFailedToLoad)));
        links_.detach.push_back(attach(v, v->opening, bound(self, &GX_ADManager::HandleRewardBasedVideoOpened)));
        links_.detach.push_back(attach(v, v->started, bound(self, &GX_ADManager::HandleRewardBasedVideoStarted)));
        links_.detach.push_back(attach(v, v->rewarded, bound(self, &GX_ADManager::HandleRewardBasedVideoRewarded)));
        links_.detach.push_back(attach(v, v->closed, bound(self, &GX_ADManager::HandleRewardBasedVideoClosed)));
        links_.detach.push_back(
            attach(v, v->leftApplication, bound(self, &GX_ADManager::HandleRewardBasedVideoLeftApplication)));
    }
    if (auto i = interstitial) {
        links_.detach.push_back(attach(i, i->loaded, bound(self, &GX_ADManager::HandleInterstitialLoaded)));
        links_.detach.push_back(attach(i, i->failedToLoad, bound(self, &GX_ADManager::HandleInterstitialFailedToLoad)));
        links_.detach.push_back(attach(i, i->opening, bound(self, &GX_ADManager::HandleInterstitialOpened)));
        links_.detach.push_back(attach(i, i->closed, bound(self, &GX_ADManager::HandleInterstitialClosed)));
        links_.detach.push_back(
            attach(i, i->leftApplication, bound(self, &GX_ADManager::HandleInterstitialLeftApplication)));
    }
}

void GX_ADManager::detachHandlers() {
    // The list is taken out and emptied before any remover runs, so each one runs once and a
    // second call finds nothing to do.
    auto detach = std::move(links_.detach);
    links_.detach.clear();
    for (auto& d : detach) d();
}

// ---- adverts ----------------------------------------------------------------------------

services::AdRequest GX_ADManager::Request() const { return services::AdRequest{}; }

void GX_ADManager::Init() {
    // Without an ad service rewardBasedVideo stays null; the request, show and attach code tests
    // for that.
    if (auto* s = runningServices(); s && s->ads()) {
        s->ads()->initialize(MonetisationConfig::current().adsAppId);
        rewardBasedVideo = s->ads()->rewardedVideo();
    }
    // start() calls Init() before GetRecoard(), so this logs the value mg holds before the switch
    // record is asked for.
    Debug::log(std::string("shipin") + (mg.isShowAd ? "True" : "False"));
}

void GX_ADManager::RequestInsert() {
    // The old unit is destroyed before the reference is dropped. If no ad service is found below,
    // interstitial stays null and ShowInterstitial() reports it as not ready.
    if (interstitial) interstitial->destroy();
    interstitial.reset();
    auto* s = runningServices();
    if (!s || !s->ads()) return;
    interstitial = s->ads()->createInterstitial(MonetisationConfig::current().interstitialUnitId);
    interstitial->load(Request());
}

void GX_ADManager::RequestBanner() {
    // Same replacement order as for the interstitial. attachHandlers() does not cover the banner,
    // so its events are not followed here.
    if (bannerView) bannerView->destroy();
    bannerView.reset();
    auto* s = runningServices();
    if (!s || !s->ads()) return;
    bannerView = s->ads()->createBanner(MonetisationConfig::current().bannerUnitId, services::AdSize::SmartBanner,
                                        services::AdPosition::Bottom);
    bannerView->load(Request());
}

void GX_ADManager::RequestRevardAD() {
    if (!retryingRewarded_) rewardedFailuresInARow_ = 0;  // asked afresh, not a retry
    // The same unit is loaded again each time, not replaced, so the handlers attached in start()
    // stay valid.
    if (rewardBasedVideo) rewardBasedVideo->load(Request(), MonetisationConfig::current().rewardedVideoUnitId);
}

void GX_ADManager::ShowInterstitial() {
    // Counts each time an advert is asked for, shown or not. With 5 calls, 2 of them before the ad
    // has loaded, interstitialsShown can rise by at most 3.
    ++interstitialRequests;
    if (!interstitial || !interstitial->isLoaded()) {
        Debug::log("Interstitial is not ready yet");
        return;
    }
    // The switch is tested before show() is called, so an advert that is switched off is not used
    // up and does not count as shown.
    if (mg.isShowAd && interstitial->show()) ++interstitialsShown;
}

void GX_ADManager::ShowRewardBasedVideo() {
    ++rewardedRequests;
    // Asks for a fresh switch record, but the test below uses whatever mg holds at that moment; an
    // answer that comes later affects the next call.
    GetRecoard();
    if (rewardBasedVideo && rewardBasedVideo->isLoaded() && mg.isShowAd && rewardBasedVideo->show()) {
        ++rewardedVideosShown;
    }
}

// ---- backend ----------------------------------------------------------------------------

void GX_ADManager::GetRecoard() {
    if (!backend) return;
    Ref<GX_ADManager> self(this);
    backend->fetch<Table>(TABLE_NAME, MonetisationConfig::current().switchRecordId,
                          [self](services::BackendResult<Table> r) {
                              // On failure mg is left alone, so the last known switches stay in
                              // force.
                              if (r.failed()) {
                                  Debug::log(kQueryFailed + r.error.message);
                                  return;
                              }
                              // The answer may come after the manager is gone, hence the check
                              // before mg is replaced.
                              if (GX_ADManager* m = self.get()) m->mg = std::move(*r.value);
                          });
}

void GX_ADManager::showTips() {
    if (!backend) return;
    services::BackendQuery query;
    query.include("DialogInfoID");
    Ref<GX_ADManager> self(this);
    backend->find<DialogInfo>("DialogInfo", query, [self](services::BackendResult<std::vector<DialogInfo>> r) {
        if (r.failed()) {
            Debug::log(kQueryFailed + r.error.message);
            return;
        }
        GX_ADManager* m = self.get();
        // The scene may have ended while the query ran; there is then no dialog to fill.
        if (!m) return;
        if (r.value->empty()) {
            Debug::logWarning("The promotion query answered with no record; the dialog keeps its editor state.");
            return;
        }
        // Only the first record is used, however many the query returns.
        m->SetTips(r.value->front());
    });
}

void GX_ADManager::SetTips(const DialogInfo& d) {
    _TipsAD* tips = tipsad.get();
    if (!tips) return;
    // A record that is not to be shown hides the dialog and changes nothing else; the title, the
    // package and the handler stay as they were.
    if (!d.isShow) {
        tips->gameObject().setActive(false);
        return;
    }
    tips->SetTitle(d.infoTitle);
    if (MonetisationConfig::validPackageName(d.gpID)) {
        packageName = d.gpID;
    } else {
        // Drops the package of an earlier record, so that RotateGooglePlay() refuses instead of
        // opening the wrong page. An empty gpID is cleared without a warning.
        packageName.clear();
        if (!d.gpID.empty()) Debug::logWarning("The promotion record's store package is not a valid package name; OK opens nothing.");
    }
    Ref<GX_ADManager> self(this);
    // The handler reads packageName when it runs, not now, so it follows the latest record.
    tips->JumpToGoogleStore([self] {
        if (GX_ADManager* m = self.get()) m->RotateGooglePlay();
    });
    tips->gameObject().setActive(true);
    // A forced dialog loses its close button; the button is set both ways, so a later record that
    // is not forced brings it back.
    if (engine::ui::Button* close = tips->btn_Close.get()) close->gameObject().setActive(!d.isForced);
    tips->SetImage(d.infoUrl);
}

// ---- store links ------------------------------------------------------------------------

void GX_ADManager::RotateGooglePlay() {
    if (!MonetisationConfig::validPackageName(packageName)) {
        Debug::logWarning("No store package is set for the promotion; nothing to open.");
        return;
    }
    std::string error;
    // The store app is tried first and the web page only if that fails. Both attempts write to the
    // same string, so the warning gives the reason of the second one.
    if (RateToOther(packageName, kStorePackage, &error)) return;
    if (!JumEx(packageName, &error)) Debug::logWarning("The store page could not be opened: " + error);
}

bool GX_ADManager::RateToOther(const std::string& appPkg, const std::string& marketPkg, std::string* error) {
    if (!MonetisationConfig::validPackageName(appPkg) || !MonetisationConfig::validPackageName(marketPkg)) {
        if (error) *error = "The package name is not valid.";
        return false;
    }
    // Passing marketPkg ties the intent to that one app; if it is not installed the start fails
    // and the caller can fall back.
    return startViewIntent("market://details?id=" + appPkg, &marketPkg, error);
}

bool GX_ADManager::JumEx(const std::string& appPkg, std::string* error) {
    if (!MonetisationConfig::validPackageName(appPkg)) {
        if (error) *error = "The package name is not valid.";
        return false;
    }
    // No package is given, so the system picks the app that opens the web address.
    return startViewIntent(MonetisationConfig::current().storeWebAddress + appPkg, nullptr, error);
}

bool GX_ADManager::startViewIntent(const std::string& data, const std::string* package, std::string* error) {
    auto* s = runningServices();
    services::PhoneBridge* bridge = s ? s->bridge() : nullptr;
    if (!bridge) {
        if (error) *error = "No phone bridge is set up.";
        return false;
    }
    std::string failure;
    // Passes on whether a bridge call worked and keeps the first error only, so the caller learns
    // the original cause. An empty failure string at the end means that every step succeeded.
    auto ok = [&failure](const services::BridgeResult& r) {
        if (!r.ok() && failure.empty()) failure = r.error;
        return r.ok();
    };
    services::BridgeResult intent = bridge->newObject("android.content.Intent");
    // Declared outside the nested steps so that the release below can reach it, even when a step
    // in between fails.
    services::BridgeResult uri;
    if (ok(intent)) {
        services::BridgeResult action = bridge->getStatic("android.content.Intent", "ACTION_VIEW");
        if (ok(action) && ok(bridge->call(intent.value, "setAction", {action.value}))) {
            uri = bridge->callStatic("android.net.Uri", "parse", {services::BridgeValue(data)});
            bool ready = ok(uri) && ok(bridge->call(intent.value, "setData", {uri.value}));
            // Skipped when no package is given, in which case ready keeps the result of the steps
            // before.
            if (ready && package) ready = ok(bridge->call(intent.value, "setPackage", {services::BridgeValue(*package)}));
            if (ready) {
                services::BridgeResult activity = bridge->getStatic(services::PhoneBridge::kPlayerClass, "currentActivity");
                if (ok(activity)) ok(bridge->call(activity.value, "startActivity", {intent.value}));
            }
        }
    }
    // Reached on success and failure alike. The isObject() tests skip a handle that was not
    // obtained because an earlier step failed.
    if (uri.value.isObject()) bridge->release(uri.value);
    if (intent.value.isObject()) bridge->release(intent.value);
    if (!failure.empty() && error) *error = failure;
    return failure.empty();
}

// ---- advert events ----------------------------------------------------------------------

void GX_ADManager::HandleRewardBasedVideoLoaded() { rewardedFailuresInARow_ = 0; }
void GX_ADManager::HandleRewardBasedVideoFailedToLoad(const std::string&) {
    // A load that fails at once (inside load()) would otherwise retry without end on this stack.
    if (retryingRewarded_) return;
    // Every failure up to the limit starts another load. The first one past it logs a single line,
    // and further ones are silent until a load succeeds or the video is requested afresh.
    if (++rewardedFailuresInARow_ > kMaxRewardedRetries) {
        if (rewardedFailuresInARow_ == kMaxRewardedRetries + 1) {
            Debug::log("Rewarded video failed to load " + std::to_string(rewardedFailuresInARow_) +
                       " times in a row; no more retries until it is requested again.");
        }
        return;
    }
    // While this is set, RequestRevardAD() keeps the failure count. Without it each retry would
    // put the count back to 0 and the limit would not be reached.
    retryingRewarded_ = true;
    RequestRevardAD();
    retryingRewarded_ = false;
}
void GX_ADManager::HandleRewardBasedVideoOpened() {}
void GX_ADManager::HandleRewardBasedVideoStarted() {}
// Closing uses up the loaded video, so the next one is requested at once; this counts as a fresh
// request and resets the failure count.
void GX_ADManager::HandleRewardBasedVideoClosed() { RequestRevardAD(); }
void GX_ADManager::HandleRewardBasedVideoRewarded(const services::AdReward&) {}
void GX_ADManager::HandleRewardBasedVideoLeftApplication() {}

void GX_ADManager::HandleInterstitialLoaded() { Debug::log("HandleInterstitialLoaded event received"); }

void GX_ADManager::HandleInterstitialFailedToLoad(const std::string& message) {
    Debug::log("HandleInterstitialFailedToLoad event received with message: " + message);
    ++ti;
    RequestInsert();
}

void GX_ADManager::HandleInterstitialOpened() { Debug::log("HandleInterstitialOpened event received"); }
void GX_ADManager::HandleInterstitialClosed() { Debug::log("HandleInterstitialClosed event received"); }
void GX_ADManager::HandleInterstitialLeftApplication() { Debug::log("HandleInterstitialLeftApplication event received"); }

}  // namespace game
