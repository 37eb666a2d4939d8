#pragma once
// A screen-space overlay canvas: the root of a tree of user-interface elements, drawn over
// the 3D view in hierarchy order (later siblings on top). sortingOrder orders canvases.

#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

class Canvas : public engine::core::BehaviourOf<Canvas> {
public:
    Canvas();
    Canvas(const Canvas& other);
    Canvas& operator=(const Canvas&) = default;
    ~Canvas() override;

    // The active scene's canvases on objects active in the hierarchy, in the objects' creation
    // order, as a scan of the scene would give them; kept as a list so the event system does
    // not walk every object of a crowded city for the few canvases.
    static std::vector<Canvas*> live();

    int sortingOrder = 0;
    // Lays out this canvas's elements for a screen of the given size, scaled by the
    // canvas's CanvasScaler when it has one.
    void layout(float screenWidth, float screenHeight);
    // Pixels per canvas unit as of the last layout (1 without a scaler).
    float scaleFactor() const { return scaleFactor_; }
    float scaleFactorFor(float screenWidth, float screenHeight) const;
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;

private:
    float scaleFactor_ = 1.0f;
};

}  // namespace engine::ui
