#pragma once
// Scales a canvas to the screen so the user interface keeps its proportions on any screen.
// Elements are authored in canvas units for a reference resolution; the canvas's scale
// factor turns canvas units into pixels (sizes, anchored positions, font sizes). The factor
// comes from the screen size and the reference:
//  - MatchWidthOrHeight: a blend (in log space) of width / reference width (match 0) and
//    height / reference height (match 1);
//  - Expand: the smaller of the two ratios, so the whole reference area fits the screen and
//    the canvas grows along the screen's longer side;
//  - Shrink: the larger of the two.
// With followOrientation the reference turns with the screen: a portrait screen is matched
// against the reference's portrait form (1280x720 becomes 720x1280).

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::ui {

enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

class CanvasScaler : public engine::core::BehaviourOf<CanvasScaler> {
public:
    engine::core::Vec2 referenceResolution{1280, 720};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    float matchWidthOrHeight = 0.5f;  // [Limits: 0..1] MatchWidthOrHeight only
    bool followOrientation = true;

    // Pixels per canvas unit on a screen of this size (1 for a degenerate reference).
    float scaleFactorFor(float screenWidth, float screenHeight) const;
    // The reference resolution as matched against a screen of this size.
    engine::core::Vec2 referenceFor(float screenWidth, float screenHeight) const;

    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;
};

// Makes its element cover the screen's safe area (Screen::safeAreaInsets) in place of its
// anchors, so what it holds stays clear of notches and system bars.
class SafeArea : public engine::core::BehaviourOf<SafeArea> {};

}  // namespace engine::ui
