#include "engine/services/UrlOpener.h"

#include <algorithm>
#include <cctype>

namespace engine::services {

bool UrlOpener::acceptable(std::string_view url, bool allowMarket, std::string* error) {
    auto refuse = [error](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (url.empty() || url.size() > 4096) return refuse("The address is empty or too long.");
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) return refuse("The address contains spaces or control characters.");
    }
    std::string lower(url.substr(0, std::min<size_t>(url.size(), 12)));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.rfind("https://", 0) == 0 && url.size() > 8) return true;
    if (allowMarket && lower.rfind("market://", 0) == 0 && url.size() > 9) return true;
    return refuse(allowMarket ? "Only https and market addresses are opened." : "Only https addresses are opened.");
}

}  // namespace engine::services
