/*
 * Passes a unit's load, show and destroy calls to its ads service, which owns the state changes.
 * Each call first goes through live(), so a unit may outlive the service.
 */
#include "engine/services/AdUnit.h"

#include "engine/services/AdsService.h"

namespace engine::services {

const char* adFormatName(AdFormat f) {
    switch (f) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::RewardedVideo: return "rewarded video";
    }
    return "advert";
}

AdUnit::AdUnit(AdsService& service, AdFormat format, std::string unitId)
    : service_(&service), serviceAlive_(service.alive_), format_(format), unitId_(std::move(unitId)) {}

AdsService* AdUnit::live() const {
    // The service's destructor sets this flag to false, so service_ is never handed out after
    // that.
    auto alive = serviceAlive_.lock();
    return alive && *alive ? service_ : nullptr;
}

void AdUnit::load(const AdRequest& request) {
    if (AdsService* s = live()) s->load(*this, request);
}

bool AdUnit::show() {
    AdsService* s = live();
    return s && s->show(*this);
}

void AdUnit::destroy() {
    if (isDestroyed()) return;
    if (AdsService* s = live()) s->destroy(*this);
    // Repeated here for a unit whose service is already gone.
    state_ = AdState::Destroyed;
}

}  // namespace engine::services
