#pragma once
// The drag pad: turns a finger drag on its element into the process-wide heading that the
// player's leader follows. The heading is measured from where the drag began and keeps its
// last value when the finger lifts.

#include "engine/core/Component.h"
#include "engine/core/Reset.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerEvents.h"

namespace game {

class GX_TouchRotateSingle : public engine::core::BehaviourOf<GX_TouchRotateSingle>,
                             public engine::ui::IBeginDragHandler,
                             public engine::ui::IDragHandler {
public:
    // Drag length at which the heading reaches length 1. [Limits: > 0]
    float maxDistanceInInch = 0.3f;
    // Heading (x, 0, z): screen right is +x, screen up is +z; length at most 1. Deliberate: a
    // match end or a scene reload leaves it as it is, so the next match starts on the last
    // heading (pinned by DragPadTest.HeadingOutlivesThePadAndTheScene).
    static inline engine::core::Vec3 eulerRotation{0, 0, 0};
    static inline const bool eulerRotationReset_ = engine::core::registerReset([] { eulerRotation = engine::core::Vec3(0, 0, 0); });

    void start() override;
    void OnBeginDrag(engine::ui::PointerEventData& eventData) override;
    void OnDrag(engine::ui::PointerEventData& eventData) override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

private:
    // Fixes the density (a fixed 96 per inch: nothing else sets it) and a non-positive drag
    // length; idempotent, so a drag that arrives before the first frame is safe too.
    void prepare();

    float dpi = 0;
    engine::core::Vec2 initialPosition{0, 0};
};

}  // namespace game
