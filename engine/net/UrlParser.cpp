/*
 * Splits an address with libcurl's URL parser and copies the parts out, freeing what curl
 * allocated.
 */
#include "engine/net/UrlParser.h"

#include <curl/curl.h>

namespace engine::net {
namespace {

std::string part(CURLU* u, CURLUPart which) {
    char* out = nullptr;
    std::string result;
    // A part the address lacks makes the call fail and comes back as an empty string.
    if (curl_url_get(u, which, &out, 0) == CURLUE_OK && out) result = out;
    curl_free(out);
    return result;
}

}  // namespace

UrlParts parseUrl(std::string_view url) {
    UrlParts p;
    CURLU* u = curl_url();
    if (!u) {
        p.error = "out of memory";
        return p;
    }
    std::string text(url);
    // Schemes libcurl cannot transfer still parse, so the caller can refuse them by name.
    CURLUcode rc = curl_url_set(u, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (rc != CURLUE_OK) {
        p.error = curl_url_strerror(rc);
    } else {
        p.ok = true;
        p.scheme = part(u, CURLUPART_SCHEME);
        p.host = part(u, CURLUPART_HOST);
        p.port = part(u, CURLUPART_PORT);
        p.credentials = !part(u, CURLUPART_USER).empty() || !part(u, CURLUPART_PASSWORD).empty();
    }
    curl_url_cleanup(u);
    return p;
}

}  // namespace engine::net
