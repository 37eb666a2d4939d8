/*
 * Recomputes a linear remap and its complement each frame.
 */
#include "game/control/GX_Remap.h"

#include "engine/core/SceneLoader.h"

namespace game {

void GX_Remap::update() {
    // With range1 (0, 10), range2 (0, 1) and current 2.5, Val is 25 and Percentage 75.
    Val = 100.0f * (range2.x + (current - range1.x) / (range1.y - range1.x) * (range2.y - range2.x));
    Percentage = 100.0f - Val;
}

void GX_Remap::deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) {
    loader.get(j, "range1", range1);
    loader.get(j, "range2", range2);
    loader.get(j, "current", current);
}

}  // namespace game
