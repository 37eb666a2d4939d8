#pragma once
// The small in-game icon of the feed: when enabled it shows a random icon picture (once the
// feed's icons are in; otherwise it hides itself), pulses without end, and opens its store
// link when tapped.

#include <string>

#include "engine/core/Component.h"
#include "game/promotion_feed/FeedSprite.h"
#include "game/promotion_feed/ScaleTween.h"

namespace engine::ui {
class RawImage;
}

namespace game {

class ShowInGameIcon : public engine::core::BehaviourOf<ShowInGameIcon> {
public:
    FeedSprite loadedsprite;
    std::string loadedlink;
    engine::core::Ref<engine::ui::RawImage> thisimage;

    static constexpr float kPulseSeconds = 1.0f;
    static engine::core::Vec3 pulseScale() { return {1.2f, 1.2f, 1.3f}; }

    void awake() override;
    void onEnable() override;
    void update() override;

    void OnButtonClick();
    const ScaleTween& pulse() const { return pulse_; }

private:
    ScaleTween pulse_;
    engine::core::Vec3 restScale_{1, 1, 1};
    bool restKnown_ = false;
};

}  // namespace game
