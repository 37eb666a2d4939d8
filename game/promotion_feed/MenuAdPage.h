#pragma once
// The full-screen promotion page: one random picture of the feed with a button that opens its
// store link and one that closes the page. It starts hidden and shows itself a little after
// one of its routines picked a picture.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reset.h"
#include "engine/core/Coroutine.h"

namespace engine::ui {
class Button;
class RawImage;
}  // namespace engine::ui

namespace game {

class MenuAdPage : public engine::core::BehaviourOf<MenuAdPage> {
public:
    engine::core::Ref<engine::ui::RawImage> MenuAdImg;
    engine::core::Ref<engine::core::GameObject> CloseBtn;
    // The page's buttons: a click on openButton opens the link, on CloseBtn closes the page.
    engine::core::Ref<engine::ui::Button> openButton;
    static inline engine::core::Ref<MenuAdPage> instance;
    static inline const bool instanceReset_ = engine::core::registerReset([] { instance = nullptr; });
    bool portraitloaded = false;
    bool iconLoaded = false;
    bool LandscapeLoaded = false;

    void awake() override;
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;

    void Openad();
    void Close();

    // Routines to start on any active behaviour (the feed manager): each picks a picture of
    // its list, then shows the page after its wait. They end early once the page is gone.
    engine::core::Coroutine LoadImg();
    engine::core::Coroutine Loadland();
    engine::core::Coroutine ShowAdInGamea();

    const std::string& link() const { return url; }

private:
    enum class List { Portrait, Landscape };
    static engine::core::Coroutine showPicture(engine::core::Ref<MenuAdPage> page, List list, float wait);

    std::string url;
};

}  // namespace game
