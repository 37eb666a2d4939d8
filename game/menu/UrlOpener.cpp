/*
 * Checks an address, records it, then passes it to the running services to be opened.
 */
#include "game/menu/UrlOpener.h"

#include "engine/core/Log.h"
#include "engine/core/Reset.h"
#include "engine/services/ServicesSystem.h"
#include "engine/services/UrlOpener.h"

namespace game {

namespace {
std::vector<std::string>& recorded() {
    // A function-local static is built on first use, so it is ready whichever file's static setup
    // runs first.
    static std::vector<std::string> r;
    return r;
}
[[maybe_unused]] const bool kReset = engine::core::registerReset([] { recorded().clear(); });
}  // namespace

bool UrlOpener::acceptable(std::string_view url) {
    return engine::services::UrlOpener::acceptable(url, false);  // the engine's one address check
}

bool UrlOpener::open(const std::string& url) {
    if (!acceptable(url)) {
        engine::core::Debug::logWarning("Refused to open a web page: only https addresses are opened.");
        return false;
    }
    // Recorded before the attempt, so an address the services then fail to open is still listed.
    recorded().push_back(url);
    // The system browser, through the phone bridge's view intent (never a shell).
    if (auto* services = engine::services::ServicesSystem::find()) {
        std::string error;
        if (!services->openUrl(url, &error)) {
            engine::core::Debug::logWarning("The web page could not be opened: " + error);
            return false;
        }
    }
    // Also reached when no services are running: the request is recorded but nothing opens.
    return true;
}

const std::vector<std::string>& UrlOpener::requests() { return recorded(); }

void UrlOpener::clearRequests() { recorded().clear(); }

}  // namespace game
