#pragma once
// Limits every transfer of the web client obeys. Defaults suit the game's small downloads
// (feed file, pictures, backend answers); tests shorten the timeouts.

#include <cstddef>
#include <string>

namespace engine::net {

struct NetSettings {
    long connectTimeoutMs = 10000;     // [Limits: > 0] TCP + TLS handshake
    long totalTimeoutMs = 30000;       // [Limits: > 0] whole transfer, redirects included
    long lowSpeedBytesPerSec = 256;    // abort when slower than this ...
    long lowSpeedSeconds = 15;         // ... for this many seconds [Limits: >= 1]
    size_t maxBytes = 8u << 20;        // body cap, counted as the bytes arrive
    int maxRedirects = 5;              // [Limits: 0 <= value <= 20]
    bool allowLoopbackHttp = false;    // plain http to 127.0.0.0/8, ::1 and localhost only
    std::string caInfoPath;            // extra CA bundle; empty uses the system store
    std::string userAgent = "Throng/1.0";
};

}  // namespace engine::net
