#pragma once
// A screen-space overlay canvas: the root of a tree of user-interface elements, drawn over
// the 3D view in hierarchy order (later siblings on top). sortingOrder orders canvases.

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

class Canvas : public engine::core::BehaviourOf<Canvas> {
public:
    int sortingOrder = 0;
    // Lays out this canvas's elements for a screen of the given size.
    void layout(float screenWidth, float screenHeight);
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;
};

}  // namespace engine::ui
