#pragma once
// Maps a value from one range onto another every frame, as a percentage and its complement.
// Unclamped; an empty input range gives an infinite or not-a-number result.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class GX_Remap : public engine::core::BehaviourOf<GX_Remap> {
public:
    engine::core::Vec2 range1{0, 0};  // input (x = start, y = end)
    engine::core::Vec2 range2{0, 0};  // output (x = start, y = end)
    float current = 0;
    float Val = 0;         // mapped value x 100
    float Percentage = 0;  // 100 - Val

    void update() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;
};

}  // namespace game
