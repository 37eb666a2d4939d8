#pragma once
// The address of the maker's privacy-policy page, read from the game's configuration
// (<data>/config/privacy.json: {"url": "https://..."}).

#include <string>

namespace game {

class PrivacyConfig {
public:
    static std::string defaultPath();
    // False, with one log line naming the file and the fault, when the file is missing,
    // unreadable or holds no https address; `url` is then left unchanged.
    static bool read(const std::string& path, std::string& url);
};

}  // namespace game
