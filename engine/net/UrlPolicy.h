#pragma once
// Which addresses a transfer may reach: https anywhere, plain http only to loopback
// addresses and only when the settings allow it. Checked for the first hop and every redirect.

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
    static bool isLoopbackHost(std::string_view host);
    static bool isLoopbackAddress(std::string_view numericIp);
    // Scheme and host only, for log lines: paths and queries may carry private data.
    static std::string redact(std::string_view url);
    // Percent-encodes everything but unreserved characters, for a query value or path part.
    static std::string encodeComponent(std::string_view text);
};

}  // namespace engine::net
