/*
 * Converts the pointer's offset from the start of a drag into a heading of length 0 to 1, stored
 * in a static that outlives the component. The offset is scaled from pixels to inches, cut at the
 * maximum length and divided by it.
 */
#include "game/control/GX_TouchRotateSingle.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"

namespace game {

using engine::core::Vec2;
using engine::core::Vec3;

namespace {
constexpr float kFallbackDpi = 96.0f;
constexpr float kDefaultMaxDistanceInInch = 0.3f;
}  // namespace

void GX_TouchRotateSingle::start() { prepare(); }

void GX_TouchRotateSingle::prepare() {
    if (dpi == 0.0f || std::isnan(dpi)) dpi = kFallbackDpi;
    // The negated comparison also catches NaN, which would pass a plain test for <= 0.
    if (!(maxDistanceInInch > 0.0f) || !std::isfinite(maxDistanceInInch)) {
        engine::core::Debug::logWarning("The drag pad on '" + name() + "' needs a positive maxDistanceInInch; using 0.3.");
        maxDistanceInInch = kDefaultMaxDistanceInInch;
    }
}

void GX_TouchRotateSingle::OnBeginDrag(engine::ui::PointerEventData& eventData) {
    initialPosition = eventData.position;
}

void GX_TouchRotateSingle::OnDrag(engine::ui::PointerEventData& eventData) {
    prepare();
    const Vec2 offset = (eventData.position - initialPosition) / dpi;
    const float magnitude = glm::length(offset);
    const float length = std::min(magnitude, maxDistanceInInch);
    // At 96 pixels per inch and a limit of 0.3, dragging 14.4 pixels right is 0.15 inches and
    // gives x = 0.5. A zero offset has no direction and must not be divided by its length.
    const Vec2 clamped = magnitude > 0.0f ? offset / magnitude * length : Vec2(0, 0);
    eulerRotation = Vec3(clamped.x / maxDistanceInInch, 0.0f, clamped.y / maxDistanceInInch);
}

void GX_TouchRotateSingle::deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) {
    loader.get(j, "maxDistanceInInch", maxDistanceInInch);
}

}  // namespace game
