/*
 * Polls the house-ads service once per late update and copies what it finds onto the scene's
 * elements. The top entry drives the full-screen panel and the banner entry drives the strip; the
 * only state kept between frames is which image each picture element was last given. The close
 * button just tells the service to close, and the panel goes away when a later lateUpdate finds no
 * top entry. Without a running service both parts stay hidden.
 */
#include "game/monetisation/HouseAdOverlay.h"

#include <cmath>

#include "engine/core/SceneLoader.h"
#include "engine/services/HouseAdsService.h"
#include "engine/services/ServicesSystem.h"

namespace game {

namespace {

engine::services::HouseAdsService* houseAds() {
    auto* services = engine::services::ServicesSystem::find();
    return services ? services->houseAds() : nullptr;
}

void setActive(const engine::core::Ref<engine::core::GameObject>& go, bool on) {
    if (auto* g = go.get(); g && g->activeSelf() != on) g->setActive(on);
}

}  // namespace

void HouseAdOverlay::awake() {
    engine::core::Ref<HouseAdOverlay> self(this);
    if (auto* b = closeButton.get()) {
        // The listener holds a Ref instead of a bare this, so a click that arrives after the
        // overlay is destroyed does nothing.
        b->addListener([self] {
            if (self && houseAds()) houseAds()->close();
        });
    }
    setActive(panel, false);
    setActive(bannerStrip, false);
}

std::string HouseAdOverlay::rewardLine(float shown, float after, bool granted) {
    if (granted) return "Reward granted!";
    // Rounds up, so 3.2 s shown of 5 leaves 1.8 and reads "Reward in 2 s". The clamp keeps the
    // count at 0 when the time has passed but the reward is not granted yet.
    int left = static_cast<int>(std::ceil(std::max(0.0f, after - shown)));
    return "Reward in " + std::to_string(left) + " s";
}

void HouseAdOverlay::show(engine::ui::RawImage* target, const std::shared_ptr<const engine::net::RgbaImage>& image,
                          const engine::net::RgbaImage*& shownImage) {
    // lateUpdate calls this every frame, so comparing image pointers skips building a new texture
    // while the advert is unchanged.
    if (!target || image.get() == shownImage) return;
    shownImage = image.get();
    if (!image || image->empty()) {
        target->texture.reset();
        return;
    }
    auto tex = std::make_shared<engine::ui::Texture>();
    tex->width = image->width;
    tex->height = image->height;
    tex->rgba = image->pixels;
    tex->version = target->texture ? target->texture->version + 1 : 1;
    target->texture = std::move(tex);
}

void HouseAdOverlay::lateUpdate() {
    engine::services::HouseAdsService* ads = houseAds();
    const engine::services::AdOverlayEntry* top = ads ? ads->top() : nullptr;
    setActive(panel, top != nullptr);
    if (top) {
        show(picture.get(), top->advert.image, shownPicture_);
        if (auto* t = title.get()) t->text = top->advert.title;
        if (auto* r = rewardText.get()) {
            bool rewarded = top->format == engine::services::AdFormat::RewardedVideo;
            // Other formats get an empty text, which clears the countdown left by an earlier
            // rewarded video.
            r->text = rewarded ? rewardLine(top->shownSeconds, top->rewardAfterSeconds, top->rewardGranted) : "";
        }
    }
    auto banner = ads ? ads->banner() : std::nullopt;
    // A full-screen advert hides the strip, yet the banner picture below is still kept current for
    // when the strip returns.
    setActive(bannerStrip, banner.has_value() && !top);
    if (banner) show(bannerPicture.get(), banner->banner ? banner->banner : banner->image, shownBanner_);
}

void HouseAdOverlay::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "panel", panel);
    l.get(j, "picture", picture);
    l.get(j, "title", title);
    l.get(j, "rewardText", rewardText);
    l.get(j, "closeButton", closeButton);
    l.get(j, "bannerStrip", bannerStrip);
    l.get(j, "bannerPicture", bannerPicture);
}

}  // namespace game
