/*
 * Serves ad units from a local list of adverts. onInitialize() reads the list, onLoad() only
 * queues a unit, and update() later gives it the next advert, decodes the pictures and marks it
 * loaded. onShow() then puts a full-screen advert on the overlay stack if the frequency caps
 * allow, while banners are found through banner(). Delays, caps and rewards run on the time passed
 * to update(), so nothing loads or pays out unless it is called regularly. overlay_ and
 * overlayUnits_ must change together, since one index serves both.
 */
#include "engine/services/HouseAdsService.h"

#include "engine/core/Log.h"
#include "engine/core/AtomicFile.h"
#include "engine/services/JsonReader.h"
#include "engine/services/RecordReader.h"
#include "engine/services/UrlOpener.h"

#include <algorithm>
#include <cctype>

namespace engine::services {
namespace {

// A picture name may not leave the adverts folder.
bool plainFileName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name == "." || name == "..") return false;
    // "a.png" passes; "sub/a.png" fails on the slash. The unsigned char matters because
    // std::isalnum() is undefined for negative values.
    for (unsigned char c : name) {
        if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.')) return false;
    }
    return name.front() != '.';
}

}  // namespace

// The opener is not owned and may be null, in which case clickThrough() returns false.
HouseAdsService::HouseAdsService(HouseAdsSettings settings, UrlOpener* opener)
    : settings_(std::move(settings)), opener_(opener) {}

HouseAdsService::~HouseAdsService() = default;

// The list is read once, even if reading fails. The advert indexes kept in loadedWith_ and
// banners_ stay valid because the list does not change afterwards.
void HouseAdsService::onInitialize(const std::string&) {
    if (!catalogueRead_) readCatalogue();
}

void HouseAdsService::readCatalogue() {
    catalogueRead_ = true;
    catalogue_.clear();
    std::string path = settings_.directory + "/house.json";
    std::string error;
    std::optional<std::string> text = core::AtomicFile::read(path, &error, 1u << 20);
    if (!text || !error.empty()) {
        catalogueError_ = "The house advert list " + path + (text ? " cannot be read: " + error : " was not found") + ".";
        core::Debug::logWarning(catalogueError_);
        return;
    }
    JsonParseResult p = JsonReader::parse(*text);
    if (!p.ok || !p.value.is_object() || !p.value.contains("adverts") || !p.value["adverts"].is_array()) {
        catalogueError_ = "The house advert list " + path + " is malformed (" +
                          (p.ok ? std::string("it needs an \"adverts\" list") : p.error) + ").";
        core::Debug::logWarning(catalogueError_);
        return;
    }
    size_t skipped = 0;
    for (const auto& item : p.value["adverts"]) {
        RecordReader r(item);
        HouseAdvert a;
        a.id = r.getString("id").value_or("");
        a.title = r.getString("title").value_or("");
        a.imageFile = r.getString("image").value_or("");
        a.bannerFile = r.getString("banner").value_or("");
        a.link = r.getString("link").value_or("");
        // The main picture is required: a missing "image" became "" above and fails here. Banner
        // and link may be empty.
        bool ok = plainFileName(a.imageFile) && (a.bannerFile.empty() || plainFileName(a.bannerFile)) &&
                  (a.link.empty() || UrlOpener::acceptable(a.link, false));
        if (!ok) {
            ++skipped;
            continue;
        }
        catalogue_.push_back(std::move(a));
    }
    if (skipped > 0) {
        core::Debug::logWarning("The house advert list " + path + ": " + std::to_string(skipped) +
                                " entries were skipped (picture names must be plain file names, links https).");
    }
    if (catalogue_.empty()) catalogueError_ = "The house advert list " + path + " holds no usable advert.";
}

// Decodes on first use and keeps the result in `a`, so pass the catalogue's own element, not a
// copy. If the banner fails after the main picture succeeded, the next attempt decodes only the
// banner. Without a banner file both pointers share one image.
bool HouseAdsService::picture(HouseAdvert& a, std::string& error) {
    auto decode = [&](const std::string& file, std::shared_ptr<const net::RgbaImage>& out) {
        if (out) return true;
        std::string path = settings_.directory + "/" + file;
        std::string readError;
        std::optional<std::string> bytes = core::AtomicFile::read(path, &readError, settings_.imageLimits.maxBytes);
        if (!bytes || !readError.empty()) {
            error = "The house advert picture " + path + (bytes ? " cannot be read: " + readError : " is missing") + ".";
            return false;
        }
        net::ImageDecodeResult img = net::ImageDecoder::decode(
            {reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, settings_.imageLimits);
        if (!img.ok) {
            error = "The house advert picture " + path + " is unusable: " + img.error;
            return false;
        }
        out = std::make_shared<net::RgbaImage>(std::move(img.image));
        return true;
    };
    if (!decode(a.imageFile, a.image)) return false;
    if (!a.bannerFile.empty() && !decode(a.bannerFile, a.banner)) return false;
    if (!a.banner) a.banner = a.image;
    return true;
}

// A unit has at most one pending load, and asking again restarts the delay: with 1.0 s, a second
// request after 0.6 s comes due 1.6 s after the first.
void HouseAdsService::onLoad(const std::shared_ptr<AdUnit>& unit, const AdRequest&) {
    std::erase_if(pending_, [&](const PendingLoad& p) { return p.unit.expired() || p.unit.lock() == unit; });
    pending_.push_back({unit, std::max(0.0f, settings_.loadDelaySeconds)});
}

void HouseAdsService::onShow(const std::shared_ptr<AdUnit>& unit) {
    size_t advert = 0;
    for (const auto& [w, index] : loadedWith_) {
        if (w.lock() == unit) advert = index;
    }
    // Banners return before capDecision(), so they neither count as show requests nor open an ad
    // moment.
    if (unit->format() == AdFormat::Banner) {
        markOpened(*unit);
        return;
    }
    if (std::string why = capDecision(); !why.empty()) {
        ++showsDeclined_;
        core::Debug::log("House advert not shown: " + why);
        markFailedToShow(*unit, why);
        return;
    }
    ++shownThisMoment_;
    AdOverlayEntry e;
    e.format = unit->format();
    e.unitId = unit->unitId();
    if (advert < catalogue_.size()) e.advert = catalogue_[advert];
    e.rewardAfterSeconds = unit->format() == AdFormat::RewardedVideo ? settings_.rewardDelaySeconds : 0.0f;
    // Both stacks are filled before markOpened(), so whatever it triggers finds the new advert on
    // top.
    overlay_.push_back(std::move(e));
    overlayUnits_.push_back(unit);
    markOpened(*unit);
}

// Call once per request, as it counts. A moment is measured from its first request, declined or
// not. With the default caps, a request at 100 s opens moment 1 and is declined, as is one at 110
// s; 111 s opens moment 2 and may show; 112 s is declined because one was shown.
std::string HouseAdsService::capDecision() {
    const AdFrequencyCap& cap = settings_.cap;
    ++showRequests_;
    if (moments_ == 0 || clock_ - momentStart_ > cap.momentSeconds) {
        ++moments_;
        momentStart_ = clock_;
        shownThisMoment_ = 0;
    }
    if (moments_ <= cap.skipFirstMoments) {
        return "frequency cap: no full-screen advert in the session's first " + std::to_string(cap.skipFirstMoments) +
               (cap.skipFirstMoments == 1 ? " ad moment." : " ad moments.");
    }
    if (shownThisMoment_ >= cap.maxPerMoment) {
        return "frequency cap: at most " + std::to_string(cap.maxPerMoment) + " full-screen advert" +
               (cap.maxPerMoment == 1 ? "" : "s") + " per ad moment.";
    }
    return {};
}

void HouseAdsService::onDestroy(AdUnit& unit) {
    std::erase_if(pending_, [&](const PendingLoad& p) { return p.unit.expired() || p.unit.lock().get() == &unit; });
    // Runs backwards so that erasing an entry does not shift those still to be visited.
    for (size_t i = overlay_.size(); i-- > 0;) {
        auto u = overlayUnits_[i].lock();
        if (!u || u.get() == &unit) {
            overlay_.erase(overlay_.begin() + static_cast<long>(i));
            overlayUnits_.erase(overlayUnits_.begin() + static_cast<long>(i));
        }
    }
    std::erase_if(banners_, [&](const auto& b) { return b.first.expired() || b.first.lock().get() == &unit; });
}

void HouseAdsService::update(float dt) {
    clock_ += std::max(0.0f, dt);
    // Loads that are due; a unit's handlers may start new loads, which wait for a later frame.
    std::vector<std::shared_ptr<AdUnit>> due;
    for (auto& p : pending_) p.remaining -= dt;
    // Due units leave pending_ before any of them is marked, because a handler may call onLoad()
    // and change the list. `due` holds owning pointers, which keep the units alive through the
    // loop below.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->remaining <= 0) {
            if (auto u = it->unit.lock()) due.push_back(u);
            it = pending_.erase(it);
        } else if (it->unit.expired()) {
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& u : due) {
        if (!u->isLoading()) continue;
        if (catalogue_.empty()) {
            markFailedToLoad(*u, catalogueError_.empty() ? "No house advert is available." : catalogueError_);
            continue;
        }
        // Adverts take turns: with three, loads get 0, 1, 2, 0. A failed picture uses up its turn,
        // so the next load tries another advert.
        size_t index = next_++ % catalogue_.size();
        std::string error;
        if (!picture(catalogue_[index], error)) {
            markFailedToLoad(*u, error);
            continue;
        }
        // Replaces the unit's earlier choice before markLoaded(), since a handler may show the
        // unit at once and onShow() looks the index up here.
        std::erase_if(loadedWith_, [&](const auto& l) { return l.first.expired() || l.first.lock() == u; });
        loadedWith_.emplace_back(u, index);
        if (u->format() == AdFormat::Banner) {
            banners_.emplace_back(std::static_pointer_cast<BannerView>(u), index);
        }
        markLoaded(*u);
    }

    // The advert on top counts its time; a rewarded video pays out once it is due.
    std::erase_if(banners_, [](const auto& b) { return b.first.expired() || b.first.lock()->isDestroyed(); });
    if (overlay_.empty()) return;
    AdOverlayEntry& top = overlay_.back();
    // Only the top advert's time runs; one covered by another resumes when it is on top again.
    top.shownSeconds += dt;
    if (top.format == AdFormat::RewardedVideo && !top.rewardGranted && top.shownSeconds >= top.rewardAfterSeconds) {
        // Set before markRewarded() so the reward is paid once, and because a handler that calls
        // close() would leave `top` dangling.
        top.rewardGranted = true;
        if (auto u = overlayUnits_.back().lock()) markRewarded(static_cast<RewardedVideoAd&>(*u), settings_.reward);
    }
}

// Removes the advert before markClosed(), so a handler may show another one at once. Closing
// before the reward is due forfeits it.
bool HouseAdsService::close() {
    if (overlay_.empty()) return false;
    std::shared_ptr<AdUnit> u = overlayUnits_.back().lock();
    overlay_.pop_back();
    overlayUnits_.pop_back();
    if (u) markClosed(*u);
    return true;
}

bool HouseAdsService::clickThrough() {
    if (overlay_.empty()) return false;
    std::string link = overlay_.back().advert.link;
    std::shared_ptr<AdUnit> u = overlayUnits_.back().lock();
    if (link.empty() || !opener_) return false;
    std::string error;
    if (!opener_->open(link, &error)) {
        core::Debug::logWarning("House advert link could not be opened: " + error);
        return false;
    }
    if (u) markLeftApplication(*u);
    return true;
}

std::optional<HouseAdvert> HouseAdsService::banner() const {
    // Newest first, skipping hidden banners; bannerPosition() searches in the same order so that
    // both describe the same view.
    for (auto it = banners_.rbegin(); it != banners_.rend(); ++it) {
        auto b = it->first.lock();
        if (b && b->isVisible() && it->second < catalogue_.size()) return catalogue_[it->second];
    }
    return std::nullopt;
}

std::optional<AdPosition> HouseAdsService::bannerPosition() const {
    for (auto it = banners_.rbegin(); it != banners_.rend(); ++it) {
        auto b = it->first.lock();
        if (b && b->isVisible()) return b->position();
    }
    return std::nullopt;
}

}  // namespace engine::services
