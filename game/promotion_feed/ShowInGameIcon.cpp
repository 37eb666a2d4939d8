/*
 * Puts a random feed icon on this object and animates its size. awake() finds the image and wires
 * the button, onEnable() draws a picture and link from AdManager's icon lists and restarts the
 * pulse, and update() advances the pulse each frame. A new icon is drawn only on enabling, so one
 * that hid itself for lack of icons needs enabling again.
 */
#include "game/promotion_feed/ShowInGameIcon.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "game/promotion_feed/AdManager.h"
#include "game/promotion_feed/FeedLinks.h"

namespace game {

void ShowInGameIcon::awake() {
    thisimage = getComponent<engine::ui::RawImage>();
    if (auto* button = getComponent<engine::ui::Button>()) {
        engine::core::Ref<ShowInGameIcon> self(this);
        button->addListener([self] {
            if (ShowInGameIcon* icon = self.get()) icon->OnButtonClick();
        });
    }
}

void ShowInGameIcon::onEnable() {
    AdManager* manager = AdManager::instance.get();
    size_t count = manager ? std::min(manager->Iconlist.size(), manager->IconToList.size()) : 0;
    if (manager && manager->IconLoaded && count > 0) {
        // Deliberate: the last icon is only ever shown when it is the only one, as on the page
        // (pinned by FeedViewsTest.TheIconShowsARandomIconPulsesAndOpensItsLink).
        auto r = static_cast<size_t>(engine::core::Random::ioRange(0, static_cast<int>(count) - 1));
        loadedsprite = manager->Iconlist[r];
        loadedlink = manager->IconToList[r];
        if (engine::ui::RawImage* image = thisimage.get()) image->texture = loadedsprite.texture;
        engine::core::Debug::log(loadedlink);
    } else {
        gameObject().setActive(false);
    }
    // Each enabling pulses afresh from the icon's own size.
    if (!restKnown_) {
        // Read once only: a later enabling may find the object in mid-pulse, and taking that size
        // as the rest size would make it drift.
        restScale_ = transform().localScale();
        restKnown_ = true;
    }
    transform().setLocalScale(restScale_);
    // pulseScale() is an absolute size, not a factor; it is reached after kPulseSeconds, 1 second,
    // and the rest size again after 2.
    pulse_.start(restScale_, pulseScale(), kPulseSeconds);
}

void ShowInGameIcon::update() { transform().setLocalScale(pulse_.step(engine::core::Time::deltaTime())); }

void ShowInGameIcon::OnButtonClick() {
    if (!loadedlink.empty()) FeedLinks::open(loadedlink);
}

}  // namespace game
