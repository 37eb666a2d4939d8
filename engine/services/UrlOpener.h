#pragma once
// Hands an address to another program (the system browser, a store client). Only https
// and the store's market scheme are ever passed on.

#include <string>
#include <string_view>

namespace engine::services {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False, with a sentence in `error`, when the address is refused or nothing could open it.
    virtual bool open(const std::string& url, std::string* error = nullptr) = 0;

    // https://host... or market://..., as net::UrlPolicy::openable checks it (the one check
    // every opener uses).
    static bool acceptable(std::string_view url, bool allowMarket, std::string* error = nullptr);
};

}  // namespace engine::services
