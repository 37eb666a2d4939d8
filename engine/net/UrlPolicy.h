#pragma once
// Which addresses a transfer may reach: https anywhere, plain http only to loopback
// addresses and only when the settings allow it. Checked for the first hop and every redirect.
// The rules are the same on every platform; the addresses are taken apart by UrlParser.

#include <string>
#include <string_view>

namespace engine::net {

struct UrlCheck {
    bool allowed = false;
    std::string scheme;   // lower case
    std::string host;     // as libcurl normalises it (IPv6 in brackets)
    std::string reason;   // sentence when refused
    std::string origin() const;  // scheme://host:port, for comparing hops
    long port = 0;
};

class UrlPolicy {
public:
    static UrlCheck check(std::string_view url, bool allowLoopbackHttp);
    // The one check for addresses handed to another program (browser, store): scheme https
    // (or market when allowed) as parsed, a host right after "//", no user name or password,
    // only printable ASCII, at most 4096 bytes. False with a sentence in `why` otherwise.
    static bool openable(std::string_view url, bool allowMarket, std::string* why = nullptr);
    static bool isLoopbackHost(std::string_view host);
    static bool isLoopbackAddress(std::string_view numericIp);
    // Scheme and host only, for log lines: paths and queries may carry private data. Bytes
    // outside printable ASCII come out as '?'.
    static std::string redact(std::string_view url);
    // Percent-encodes everything but unreserved characters, for a query value or path part.
    static std::string encodeComponent(std::string_view text);
};

}  // namespace engine::net
