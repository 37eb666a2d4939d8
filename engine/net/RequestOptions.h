#pragma once
// How one request differs from a plain GET: method, headers, body, a tighter byte cap.
// Header values (application ids, keys, session tokens) are never logged.

#include "engine/net/ImageDecoder.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine::net {

struct RequestOptions {
    std::string method = "GET";  // GET, POST, PUT, DELETE, HEAD
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::optional<size_t> maxBytes;  // below the client's cap only; a larger value is ignored
    bool decodeImage = false;        // decode the body on the worker into WebRequest::image()
    ImageLimits imageLimits;
    bool connectOnly = false;        // connect (and TLS handshake) only, no request is sent
};

}  // namespace engine::net
