#pragma once
// Steering from the keyboard on desktop: while a match runs, the arrow keys or W, A, S, D set
// the heading the drag pad sets (screen right is +x, screen up is +z), at full length. Like a
// drag, the heading keeps its last value when the keys are let go.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class GX_KeyboardSteering : public engine::core::BehaviourOf<GX_KeyboardSteering> {
public:
    // The heading for the keys held now; zero when none (or opposite ones) are held.
    static engine::core::Vec3 headingFromKeys();
    void update() override;
};

}  // namespace game
