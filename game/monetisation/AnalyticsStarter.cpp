/*
 * Finds the running services and starts analytics, then signs in; when the services or their
 * analytics part are absent it returns without a log line.
 */
#include "game/monetisation/AnalyticsStarter.h"

#include "engine/services/AnalyticsService.h"
#include "engine/services/ServicesSystem.h"
#include "game/monetisation/MonetisationConfig.h"

namespace game {

void AnalyticsStarter::start() {
    auto* services = engine::services::ServicesSystem::find();
    engine::services::AnalyticsService* analytics = services ? services->analytics() : nullptr;
    if (!analytics) return;
    analytics->start(MonetisationConfig::current().analyticsAppKey, "Android");
    analytics->signIn("your name");
}

}  // namespace game
