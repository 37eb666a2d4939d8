// Addresses from feeds and configuration: the download check, the check for handing an
// address to the browser, and the redaction for log lines, on any bytes.

#include "FuzzSupport.h"

#include "engine/net/UrlPolicy.h"

#include <string>

using namespace engine::net;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string url(asText(data, size));
    for (bool loopback : {false, true}) {
        UrlCheck c = UrlPolicy::check(url, loopback);
        if (!c.allowed && c.reason.empty()) __builtin_trap();
        if (c.allowed && (c.host.empty() || (c.scheme != "https" && c.scheme != "http"))) __builtin_trap();
    }
    std::string why;
    bool open = UrlPolicy::openable(url, true, &why);
    if (open == !why.empty()) __builtin_trap();
    if (open) {
        // What may be opened is printable ASCII with a host and no user name.
        for (unsigned char ch : url) {
            if (ch <= 0x20 || ch >= 0x7f) __builtin_trap();
        }
        if (url.find('@') != std::string::npos && url.find('@') < url.find_first_of("/?#", url.find("://") + 3))
            __builtin_trap();
    }
    (void)UrlPolicy::redact(url);
    (void)UrlPolicy::encodeComponent(url);
    return 0;
}
