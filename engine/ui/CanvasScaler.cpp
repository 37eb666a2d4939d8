/*
 * Reduces a screen size to one scale factor: the reference is first turned to suit the screen,
 * then the width and height ratios are combined as the match mode says.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/SceneLoader.h"

namespace engine::ui {

using engine::core::Vec2;

Vec2 CanvasScaler::referenceFor(float w, float h) const {
    Vec2 ref = referenceResolution;
    // A square screen has no orientation, so it keeps the reference as authored.
    if (followOrientation && ((w < h) != (ref.x < ref.y)) && w != h) std::swap(ref.x, ref.y);
    return ref;
}

float CanvasScaler::scaleFactorFor(float w, float h) const {
    const Vec2 ref = referenceFor(w, h);
    // The negated comparisons are also true for NaN, so it gets the factor 1 just as zero and
    // negative sizes do.
    if (!(ref.x > 0) || !(ref.y > 0) || !(w > 0) || !(h > 0)) return 1.0f;
    const float sx = w / ref.x, sy = h / ref.y;
    float s = 1.0f;
    switch (screenMatchMode) {
        case ScreenMatchMode::MatchWidthOrHeight: {
            const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
            // Blending logarithms lets opposite ratios cancel: sx 2, sy 0.5 and m 0.5 give 2^(0.5
            // - 0.5) = 1, where a plain average would give 1.25.
            s = std::exp2(std::log2(sx) * (1.0f - m) + std::log2(sy) * m);
            break;
        }
        case ScreenMatchMode::Expand: s = std::min(sx, sy); break;
        case ScreenMatchMode::Shrink: s = std::max(sx, sy); break;
    }
    return std::isfinite(s) && s > 0 ? s : 1.0f;
}

void CanvasScaler::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "referenceResolution", referenceResolution);
    l.get(j, "matchWidthOrHeight", matchWidthOrHeight);
    l.get(j, "followOrientation", followOrientation);
    std::string mode;
    l.get(j, "screenMatchMode", mode);
    if (mode == "MatchWidthOrHeight") screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    else if (mode == "Expand") screenMatchMode = ScreenMatchMode::Expand;
    else if (mode == "Shrink") screenMatchMode = ScreenMatchMode::Shrink;
    else if (!mode.empty()) l.fail("unknown screenMatchMode \"" + mode + "\" (MatchWidthOrHeight, Expand or Shrink)");
}

}  // namespace engine::ui
