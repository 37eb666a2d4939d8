#pragma once
// Opens web pages for the menu in the system browser (through the running services). Only
// https addresses are accepted; each accepted request is recorded (tests read the record).

#include <string>
#include <string_view>
#include <vector>

namespace game {

class UrlOpener {
public:
    // https://host..., as the engine checks every address it hands to another program.
    static bool acceptable(std::string_view url);
    // False (and one log line that does not repeat the address) when the address is refused.
    static bool open(const std::string& url);

    static const std::vector<std::string>& requests();
    static void clearRequests();
};

}  // namespace game
