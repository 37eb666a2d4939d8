#pragma once
// The promotion dialog: a title and a downloaded picture from the backend's promotion record,
// an OK button that opens the store page through the ad manager and, unless the record forces
// the dialog, a close button that removes it. The ad manager fills it; it only downloads its
// picture itself.

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"

namespace engine::ui {
class Button;
class Image;
class RawImage;
class Text;
}  // namespace engine::ui

namespace game {

class _TipsAD : public engine::core::BehaviourOf<_TipsAD> {
public:
    engine::core::Ref<engine::ui::Button> btn_OK;
    engine::core::Ref<engine::ui::Button> btn_Close;
    engine::core::Ref<engine::ui::Image> image;
    engine::core::Ref<engine::ui::Text> title;
    engine::core::Ref<engine::ui::RawImage> targetImage;

    void start() override;
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;

    void SetTitle(const std::string& title);
    // Starts LoadImage on this dialog; its object must be active.
    void SetImage(const std::string& url);
    void JumpToGoogleStore(std::function<void()> action);
    // Downloads the picture (https only, within size limits) and shows it on targetImage;
    // a failed download leaves the picture as it was.
    engine::core::Coroutine LoadImage(std::string url);

    bool hasStoreAction() const { return static_cast<bool>(action); }

private:
    std::function<void()> action;
};

}  // namespace game
