#pragma once
// An image of the user interface: a sprite (by name) tinted with a colour.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::ui {

class Image : public engine::core::BehaviourOf<Image> {
public:
    std::string sprite;
    engine::core::Color color{1, 1, 1, 1};
    bool raycastTarget = true;  // receives pointer events

    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;
};

}  // namespace engine::ui
