/*
 * Passes the address check on to net::UrlPolicy, adding no rule of its own.
 */
#include "engine/services/UrlOpener.h"

#include "engine/net/UrlPolicy.h"

namespace engine::services {

bool UrlOpener::acceptable(std::string_view url, bool allowMarket, std::string* error) {
    return net::UrlPolicy::openable(url, allowMarket, error);
}

}  // namespace engine::services
