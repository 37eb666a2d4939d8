#pragma once
// A text label of the user interface: the text, its colour, size and alignment are plain
// fields the game sets and reads; drawing comes from the renderer.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::ui {

enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public engine::core::BehaviourOf<Text> {
public:
    std::string text;
    engine::core::Color color{1, 1, 1, 1};
    bool raycastTarget = false;  // receives pointer events
    int fontSize = 28;
    bool bold = true;
    TextAlign alignment = TextAlign::MiddleCenter;

    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;
};

}  // namespace engine::ui
