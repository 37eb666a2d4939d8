/*
 * Loads the privacy-policy address: reads the whole file, parses it, checks it, and only then
 * writes the caller's string.
 */
#include "game/menu/PrivacyConfig.h"

#include <fstream>
#include <sstream>

#include "engine/core/Application.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "game/menu/UrlOpener.h"

namespace game {

std::string PrivacyConfig::defaultPath() { return engine::core::Application::dataPath() + "/config/privacy.json"; }

bool PrivacyConfig::read(const std::string& path, std::string& url) {
    using engine::core::Debug;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Debug::logError(path + ": cannot open the privacy-policy settings.");
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // The last argument makes a syntax error give a discarded value instead of an exception.
    const engine::core::Json j = engine::core::Json::parse(ss.str(), nullptr, false);
    // The order matters: the object, key and string checks must pass before the value is read as a
    // string.
    if (j.is_discarded() || !j.is_object() || !j.contains("url") || !j["url"].is_string() ||
        !UrlOpener::acceptable(j["url"].get<std::string>())) {
        Debug::logError(path + ": expected {\"url\": \"https://...\"} with the privacy-policy page's address.");
        return false;
    }
    url = j["url"].get<std::string>();
    return true;
}

}  // namespace game
