#pragma once
// Takes an absolute address apart for UrlPolicy's rules, with the parser the transfers
// themselves use: libcurl's on the desktop (UrlParser.cpp), the page's WHATWG URL parser (the
// one fetch() uses) in the browser (web/UrlParser.cpp).

#include <string>
#include <string_view>

namespace engine::net {

struct UrlParts {
    bool ok = false;
    std::string error;   // why the text is not an absolute URL, when !ok
    std::string scheme;  // as written (the policy compares it in lower case)
    std::string host;    // as the parser normalises it (IPv6 in brackets)
    std::string port;    // empty when the address names none
    bool credentials = false;  // a user name or password in the address
};

UrlParts parseUrl(std::string_view url);

}  // namespace engine::net
