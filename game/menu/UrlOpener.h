#pragma once
// Opens web pages for the menu. Only https addresses are accepted; each accepted request is
// recorded (the menu's tests read the record) until the system browser is reached through
// the engine's own URL call.

#include <string>
#include <string_view>
#include <vector>

class UrlOpener {
public:
    // https://host..., no blanks or control characters, at most 4096 bytes.
    static bool acceptable(std::string_view url);
    // False (and one log line that does not repeat the address) when the address is refused.
    static bool open(const std::string& url);

    static const std::vector<std::string>& requests();
    static void clearRequests();
};
