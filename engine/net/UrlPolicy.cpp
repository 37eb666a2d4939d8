/*
 * Decides which addresses may be downloaded or opened, and turns addresses and text into forms fit
 * for logs and URLs. Both decisions run cheap tests on the raw text before parseUrl() and then
 * judge the parsed parts. A refusal carries a sentence saying why.
 */
#include "engine/net/UrlPolicy.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/net/UrlParser.h"

namespace engine::net {
namespace {

// The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

std::string UrlCheck::origin() const { return scheme + "://" + host + ":" + std::to_string(port); }

bool UrlPolicy::isLoopbackAddress(std::string_view numericIp) {
    std::string ip(numericIp);
    // URL hosts carry IPv6 addresses in brackets, which inet_pton does not accept: [::1] becomes
    // ::1.
    if (ip.size() > 2 && ip.front() == '[' && ip.back() == ']') ip = ip.substr(1, ip.size() - 2);
    in_addr v4{};
    if (inet_pton(AF_INET, ip.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, ip.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        if (IN6_IS_ADDR_V4MAPPED(&v6)) return v6.s6_addr[12] == 127;
    }
    return false;
}

bool UrlPolicy::isLoopbackHost(std::string_view host) {
    std::string h = lower(std::string(host));
    if (h == "localhost") return true;
    return isLoopbackAddress(h);
}

UrlCheck UrlPolicy::check(std::string_view url, bool allowLoopbackHttp) {
    UrlCheck c;
    if (url.empty() || url.size() > 8192) {
        c.reason = url.empty() ? "The address is empty." : "The address is too long.";
        return c;
    }
    for (unsigned char ch : url) {
        if (ch <= 0x20 || ch == 0x7f) {
            c.reason = "The address contains spaces or control characters.";
            return c;
        }
    }
    const UrlParts p = parseUrl(url);
    if (!p.ok) {
        c.reason = "The address is not a valid URL (" + p.error + ").";
        return c;
    }
    // Filled in before the scheme and host rules run, so a result they refuse still names its
    // scheme, host and port.
    c.scheme = lower(p.scheme);
    c.host = lower(p.host);
    c.port = p.port.empty() ? (c.scheme == "https" ? 443 : 80) : std::atol(p.port.c_str());
    if (c.scheme != "https" && c.scheme != "http") {
        c.reason = "The scheme '" + c.scheme + "' is refused; only https addresses may be downloaded.";
        return c;
    }
    if (c.host.empty()) {
        c.reason = "The address has no host.";
        return c;
    }
    if (c.scheme == "https") {
        c.allowed = true;
    } else if (!allowLoopbackHttp) {  // plain http
        c.reason = "Plain http is refused; only https addresses may be downloaded.";
    } else if (!isLoopbackHost(c.host)) {
        c.reason = "Plain http is allowed only to loopback addresses, not to " + c.host + ".";
    } else {
        c.allowed = true;
    }
    return c;
}

bool UrlPolicy::openable(std::string_view url, bool allowMarket, std::string* why) {
    // Stores the reason only if the caller passed a pointer, and returns false so each rule can
    // refuse in one statement.
    auto refuse = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    if (url.empty() || url.size() > 4096) return refuse("The address is empty or too long.");
    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7f) return refuse("The address contains spaces, control characters or bytes outside ASCII.");
    }
    const std::string onlyWhat = allowMarket ? "Only https and market addresses are opened." : "Only https addresses are opened.";
    size_t sep = url.find("://");
    if (sep == std::string_view::npos) return refuse(onlyWhat);
    std::string scheme = lower(std::string(url.substr(0, sep)));
    if (scheme != "https" && !(allowMarket && scheme == "market")) return refuse(onlyWhat);
    std::string_view rest = url.substr(sep + 3);
    // The authority ends at the first slash, question mark or hash, so an @ later in the path or
    // query is not taken for credentials.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty()) return refuse("The address has no host.");
    if (authority.find('@') != std::string_view::npos) return refuse("The address carries a user name or password.");
    const UrlParts p = parseUrl(url);
    if (!p.ok) return refuse("The address is not a valid URL (" + p.error + ").");
    // The scheme cut out by hand must match the one the parser found, or the test above would have
    // judged a different address.
    if (lower(p.scheme) != scheme) return refuse(onlyWhat);
    if (p.host.empty()) return refuse("The address has no host.");
    if (p.credentials) return refuse("The address carries a user name or password.");
    return true;
}

std::string UrlPolicy::redact(std::string_view url) {
    const UrlParts p = parseUrl(url);
    if (!p.ok) return "(invalid address)";
    std::string out = lower(p.scheme) + "://" + lower(p.host);
    if (!p.port.empty()) out += ":" + p.port;
    out += "/...";
    // The host may come back percent-decoded: whatever bytes an address carried, the log line
    // gets printable ASCII only.
    for (char& c : out) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7f) c = '?';
    }
    return out;
}

std::string UrlPolicy::encodeComponent(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Worst case: every byte becomes three characters.
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits come first, then the low four: a slash, 0x2F, gives digits 2 and
            // 15 and so %2F. Text outside ASCII is encoded byte by byte.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace engine::net
