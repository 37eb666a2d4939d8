#pragma once
// One download of the feed: its XML text or one of its pictures. https addresses go through
// the running services' web client (TLS verified, size caps, redirects checked); addresses
// "bundled:<path>" read a file shipped under the assets folder, so the game's own feed shows
// offline. A bundled path is relative, made of letters, digits and "._-" parts separated by
// '/', with no "." or ".." part. Pictures are decoded within size limits.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/net/ImageDecoder.h"
#include "engine/net/RgbaImage.h"

namespace engine::net {
class WebRequest;
}

namespace game {

class FeedDownload {
public:
    static constexpr std::string_view kBundledScheme = "bundled:";
    static constexpr size_t kMaxFeedBytes = 256u << 10;
    static engine::net::ImageLimits pictureLimits() { return {2048, 2048, 2048LL * 2048, 8u << 20}; }

    static std::shared_ptr<FeedDownload> fetchText(const std::string& address);
    // allowBundled: a picture named by a bundled feed may be bundled too; one named by a feed
    // from the web must be on the web.
    static std::shared_ptr<FeedDownload> fetchPicture(const std::string& address, bool allowBundled);

    FeedDownload() = default;
    ~FeedDownload();
    FeedDownload(const FeedDownload&) = delete;
    FeedDownload& operator=(const FeedDownload&) = delete;

    static bool isBundled(std::string_view address);
    // The file a bundled address names inside assetsDirectory; nothing (and a sentence in
    // `error`) when the address is not a safe bundled path.
    static std::optional<std::string> bundledPath(std::string_view address, const std::string& assetsDirectory,
                                                  std::string* error = nullptr);

    bool isDone() const { return done_; }
    bool ok() const { return done_ && error_.empty(); }
    const std::string& text() const { return text_; }
    // Empty while running and on success; a sentence otherwise.
    const std::string& error() const { return error_; }
    std::shared_ptr<const engine::net::RgbaImage> image() const { return image_; }

private:
    void fail(std::string why);
    void readBundled(const std::string& address, bool picture);

    bool done_ = false;
    std::string text_;
    std::string error_;
    std::shared_ptr<const engine::net::RgbaImage> image_;
    std::shared_ptr<engine::net::WebRequest> request_;
};

}  // namespace game
