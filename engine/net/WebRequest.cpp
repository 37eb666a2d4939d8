/*
 * Holds the main thread's side of a request: how it ends, and when its continuations run. cancel()
 * and the client both end it through finish(), which only records the outcome; running the waiting
 * functions is left to pump().
 */
#include "engine/net/WebRequest.h"

#include <utility>

namespace engine::net {

const char* netErrorName(NetError e) {
    switch (e) {
        case NetError::None: return "none";
        case NetError::InvalidUrl: return "invalid-url";
        case NetError::SchemeRefused: return "scheme-refused";
        case NetError::TooManyRedirects: return "too-many-redirects";
        case NetError::Resolve: return "resolve";
        case NetError::Connect: return "connect";
        case NetError::Tls: return "tls";
        case NetError::Timeout: return "timeout";
        case NetError::TooSlow: return "too-slow";
        case NetError::TooLarge: return "too-large";
        case NetError::Truncated: return "truncated";
        case NetError::HttpStatus: return "http-status";
        case NetError::BadImage: return "bad-image";
        case NetError::Cancelled: return "cancelled";
        case NetError::Other: return "other";
    }
    return "other";
}

void WebRequest::cancel() {
    if (done_) return;
    // Set before waking, so the worker sees the flag in the round that follows. A null wake means
    // the client has already let go of this request.
    shared_->cancelled = true;
    if (shared_->wake) shared_->wake();
    continuations_.clear();
    finish(NetError::Cancelled, "The transfer was cancelled.");
}

void WebRequest::finish(NetError kind, std::string error) {
    done_ = true;
    errorKind_ = kind;
    error_ = std::move(error);
}

void WebRequest::onDone(Continuation c) {
    if (!c) return;
    if (done_) {
        // A late continuation on a cancelled request is dropped, like those registered before the
        // cancel.
        if (!isCancelled()) c(*this);
        return;
    }
    continuations_.push_back(std::move(c));
}

}  // namespace engine::net
