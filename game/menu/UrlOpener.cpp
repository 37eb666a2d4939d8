#include "game/menu/UrlOpener.h"

#include <cctype>

#include "engine/core/Log.h"
#include "engine/core/Reset.h"
#include "engine/services/ServicesSystem.h"

namespace game {

namespace {
constexpr size_t kMaxUrlLength = 4096;

std::vector<std::string>& recorded() {
    static std::vector<std::string> r;
    return r;
}
[[maybe_unused]] const bool kReset = engine::core::registerReset([] { recorded().clear(); });
}  // namespace

bool UrlOpener::acceptable(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size() || url.size() > kMaxUrlLength) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    // A host must follow the scheme.
    const char first = url[scheme.size()];
    return first != '/' && first != '?' && first != '#';
}

bool UrlOpener::open(const std::string& url) {
    if (!acceptable(url)) {
        engine::core::Debug::logWarning("Refused to open a web page: only https addresses are opened.");
        return false;
    }
    recorded().push_back(url);
    // The system browser, through the phone bridge's view intent (never a shell).
    if (auto* services = engine::services::ServicesSystem::find()) {
        std::string error;
        if (!services->openUrl(url, &error)) {
            engine::core::Debug::logWarning("The web page could not be opened: " + error);
            return false;
        }
    }
    return true;
}

const std::vector<std::string>& UrlOpener::requests() { return recorded(); }

void UrlOpener::clearRequests() { recorded().clear(); }

}  // namespace game
