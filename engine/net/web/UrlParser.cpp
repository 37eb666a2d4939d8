// Addresses taken apart in the browser by the page's own WHATWG URL parser, the one fetch()
// itself uses.

#include "engine/net/UrlParser.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Json.h"

namespace engine::net {
namespace {

// clang-format off
// {"scheme", "host", "port", "user"} with the host as fetch() will see it (IPv6 in brackets),
// or {"error"} when the text is not an absolute URL.
EM_JS(char*, throng_parse_url, (const char* textPtr), {
    var out;
    try {
        var u = new URL(UTF8ToString(textPtr));
        out = { scheme: u.protocol.slice(0, -1), host: u.hostname, port: u.port, user: !!(u.username || u.password) };
    } catch (e) {
        out = { error: String(e && e.message || e) };
    }
    return allocateUTF8(JSON.stringify(out));
});
// clang-format on

}  // namespace

UrlParts parseUrl(std::string_view url) {
    std::string text(url);
    std::unique_ptr<char, decltype(&std::free)> raw(throng_parse_url(text.c_str()), &std::free);
    core::Json j = core::Json::parse(raw ? raw.get() : "", nullptr, false);
    UrlParts p;
    if (!j.is_object() || j.contains("error")) {
        p.error = j.is_object() ? j.value("error", "unreadable") : "unreadable";
        return p;
    }
    p.ok = true;
    p.scheme = j.value("scheme", "");
    p.host = j.value("host", "");
    p.port = j.value("port", "");
    p.credentials = j.value("user", false);
    return p;
}

}  // namespace engine::net
