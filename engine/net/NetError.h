#pragma once
// Why a transfer failed; WebRequest::error() carries the sentence for people.

namespace engine::net {

enum class NetError {
    None,
    InvalidUrl,
    SchemeRefused,     // scheme or address outside the allow-list, first hop or redirect
    TooManyRedirects,
    Resolve,
    Connect,
    Tls,
    Timeout,
    TooSlow,
    TooLarge,
    Truncated,
    HttpStatus,        // the server answered with a status outside 200-299
    BadImage,
    Cancelled,
    Other,
};

const char* netErrorName(NetError e);

}  // namespace engine::net
