/*
 * Fetches one feed text or picture and reports the outcome through a shared FeedDownload object
 * that callers poll with isDone(). The two fetch methods split on the address: bundled files are
 * read and decoded before the call returns, while web addresses go to the services' web client,
 * whose callback fills in the result later. Whatever the route, a result is stored before done_ is
 * set, and failures go through fail(), so ok() depends only on done_ and an empty error_.
 */
#include "game/promotion_feed/FeedDownload.h"

#include <cctype>

#include "engine/net/WebClient.h"
#include "engine/core/AtomicFile.h"
#include "engine/services/ServicesSystem.h"

namespace game {

namespace {

bool safePart(std::string_view part) {
    if (part.empty() || part == "." || part == "..") return false;
    for (char ch : part) {
        auto c = static_cast<unsigned char>(ch);
        if (!std::isalnum(c) && ch != '.' && ch != '_' && ch != '-') return false;
    }
    return true;
}

}  // namespace

FeedDownload::~FeedDownload() {
    // Dropping the last pointer to a running download cancels its request, so a caller must hold
    // the pointer until isDone().
    if (request_ && !request_->isDone()) request_->cancel();
}

bool FeedDownload::isBundled(std::string_view address) { return address.substr(0, kBundledScheme.size()) == kBundledScheme; }

std::optional<std::string> FeedDownload::bundledPath(std::string_view address, const std::string& assetsDirectory,
                                                     std::string* error) {
    auto refuse = [error](const char* why) -> std::optional<std::string> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!isBundled(address)) return refuse("The address is not a bundled address.");
    std::string_view path = address.substr(kBundledScheme.size());
    if (path.empty() || path.size() > 200) return refuse("The bundled path is empty or too long.");
    size_t start = 0;
    // With <= rather than <, a trailing slash still gets a last pass: for "a/" start reaches 2,
    // the size, and the empty part is refused. A leading slash fails the same way on its empty
    // first part.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!safePart(part)) return refuse("The bundled path must be relative, with plain names and no \".\" or \"..\" parts.");
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return assetsDirectory + "/" + std::string(path);
}

void FeedDownload::fail(std::string why) {
    done_ = true;
    // ok() takes an empty error_ for success, so a failure without a reason needs this stock
    // sentence.
    error_ = why.empty() ? "The download failed." : std::move(why);
}

void FeedDownload::readBundled(const std::string& address, bool picture) {
    auto* services = engine::services::ServicesSystem::find();
    std::string assets = services ? services->assetsDirectory() : "assets";
    std::string why;
    std::optional<std::string> path = bundledPath(address, assets, &why);
    if (!path) return fail(why);
    engine::net::ImageLimits limits = pictureLimits();
    // why is still empty at this point, since bundledPath writes it only when refusing; text found
    // in it afterwards comes from the read and means the bytes cannot be used.
    std::optional<std::string> bytes = engine::core::AtomicFile::read(*path, &why, picture ? limits.maxBytes : kMaxFeedBytes);
    if (!bytes) return fail("The bundled file " + address.substr(kBundledScheme.size()) + " does not exist.");
    if (!why.empty()) return fail("The bundled file " + address.substr(kBundledScheme.size()) + " cannot be read: " + why + ".");
    if (!picture) {
        text_ = std::move(*bytes);
        done_ = true;
        return;
    }
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    engine::net::ImageDecodeResult decoded = engine::net::ImageDecoder::decode(data, limits);
    if (!decoded.ok) return fail(decoded.error);
    image_ = std::make_shared<const engine::net::RgbaImage>(std::move(decoded.image));
    done_ = true;
}

std::shared_ptr<FeedDownload> FeedDownload::fetchText(const std::string& address) {
    auto d = std::make_shared<FeedDownload>();
    if (isBundled(address)) {
        d->readBundled(address, false);
        return d;
    }
    auto* services = engine::services::ServicesSystem::find();
    engine::net::WebClient* web = services ? services->web() : nullptr;
    if (!web) {
        d->fail("No web client is running.");
        return d;
    }
    engine::net::RequestOptions options;
    options.maxBytes = kMaxFeedBytes;
    // The callback gets a weak pointer, so it does not keep the download alive and does nothing
    // once the owners have let go.
    std::weak_ptr<FeedDownload> weak = d;
    d->request_ = web->send(address, options, [weak](engine::net::WebRequest& r) {
        auto self = weak.lock();
        if (!self) return;
        if (!r.succeeded()) return self->fail(r.error());
        self->text_ = r.text();
        self->done_ = true;
    });
    // Covers a request that is already finished without having set done_ through the callback; a
    // coroutine waiting on isDone() would otherwise wait forever.
    if (d->request_ && d->request_->isDone() && !d->done_) d->fail(d->request_->error());
    return d;
}

std::shared_ptr<FeedDownload> FeedDownload::fetchPicture(const std::string& address, bool allowBundled) {
    auto d = std::make_shared<FeedDownload>();
    if (isBundled(address)) {
        if (!allowBundled) {
            d->fail("A feed from the web may only name pictures on the web.");
            return d;
        }
        d->readBundled(address, true);
        return d;
    }
    auto* services = engine::services::ServicesSystem::find();
    engine::net::WebClient* web = services ? services->web() : nullptr;
    if (!web) {
        d->fail("No web client is running.");
        return d;
    }
    std::weak_ptr<FeedDownload> weak = d;
    d->request_ = web->getImage(
        address,
        [weak](engine::net::WebRequest& r) {
            auto self = weak.lock();
            if (!self) return;
            // A request that succeeds without carrying an image counts as a failure too, and
            // fail() supplies a sentence if error() is empty.
            if (!r.succeeded() || !r.sharedImage()) return self->fail(r.error());
            self->image_ = r.sharedImage();
            self->done_ = true;
        },
        pictureLimits());
    if (d->request_ && d->request_->isDone() && !d->done_) d->fail(d->request_->error());
    return d;
}

}  // namespace game
