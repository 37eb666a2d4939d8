#pragma once
// One download or backend call as the main thread sees it. It changes only inside
// WebClient::pump(), so a component or coroutine can poll isDone() every frame, or register
// a continuation with onDone(), without any locking.

#include "engine/net/NetError.h"
#include "engine/net/RgbaImage.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine::net {

class WebClient;

class WebRequest {
public:
    using Continuation = std::function<void(WebRequest&)>;

    const std::string& url() const { return url_; }
    bool isDone() const { return done_; }
    bool succeeded() const { return done_ && errorKind_ == NetError::None; }
    // The body as received, also after an HTTP error status (backends put their error there).
    const std::string& text() const { return body_; }
    std::span<const uint8_t> bytes() const {
        return {reinterpret_cast<const uint8_t*>(body_.data()), body_.size()};
    }
    // Empty while running and on success; a sentence otherwise.
    const std::string& error() const { return error_; }
    NetError errorKind() const { return errorKind_; }
    long status() const { return status_; }  // HTTP status of the last hop, 0 if none
    int redirects() const { return redirects_; }
    // Decoded picture of a getImage() request; nullptr otherwise or on failure.
    const RgbaImage* image() const { return image_.get(); }
    std::shared_ptr<const RgbaImage> sharedImage() const { return image_; }

    // Stops the transfer; the request reads as done and cancelled at once and its callback and
    // continuations are dropped.
    void cancel();
    bool isCancelled() const { return errorKind_ == NetError::Cancelled; }

    // Runs once the request is done (inside pump()); at once if it already is.
    void onDone(Continuation c);

private:
    friend class WebClient;
    struct Shared {
        std::atomic<bool> cancelled{false};
        std::function<void()> wake;  // nudges the worker; set by the client, never after teardown
    };

    void finish(NetError kind, std::string error);

    std::string url_;
    bool done_ = false;
    std::string body_;
    std::string error_;
    NetError errorKind_ = NetError::None;
    long status_ = 0;
    int redirects_ = 0;
    std::shared_ptr<const RgbaImage> image_;
    std::vector<Continuation> continuations_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace engine::net
