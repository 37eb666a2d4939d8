#pragma once
// Shows the desktop's house adverts: while an interstitial or rewarded video is on top of the
// ads service, a full-screen panel with its picture, its title and a close control (and, for a
// rewarded video, how long until the reward); a banner strip at the bottom while a banner
// shows. It only mirrors the service's state; closing goes back to the service.

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"

namespace engine::net {
struct RgbaImage;
}

namespace game {

class HouseAdOverlay : public engine::core::BehaviourOf<HouseAdOverlay> {
public:
    engine::core::Ref<engine::core::GameObject> panel;     // the full-screen overlay
    engine::core::Ref<engine::ui::RawImage> picture;
    engine::core::Ref<engine::ui::Text> title;
    engine::core::Ref<engine::ui::Text> rewardText;
    engine::core::Ref<engine::ui::Button> closeButton;
    engine::core::Ref<engine::core::GameObject> bannerStrip;
    engine::core::Ref<engine::ui::RawImage> bannerPicture;

    void awake() override;
    void lateUpdate() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

    // The text shown on a rewarded video: the seconds left, then the reward.
    static std::string rewardLine(float shownSeconds, float rewardAfterSeconds, bool granted);

private:
    static void show(engine::ui::RawImage* target, const std::shared_ptr<const engine::net::RgbaImage>& image,
                     const engine::net::RgbaImage*& shownImage);
    const engine::net::RgbaImage* shownPicture_ = nullptr;
    const engine::net::RgbaImage* shownBanner_ = nullptr;
};

}  // namespace game
