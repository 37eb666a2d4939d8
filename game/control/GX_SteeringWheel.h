#pragma once
// An on-screen steering wheel: its image turns with a finger circling the wheel's centre,
// summing every turn (clockwise grows the angle). Display only: nothing steers by it.

#include "engine/core/Component.h"
#include "engine/core/Reset.h"
#include "engine/core/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace game {

class GX_SteeringWheel : public engine::core::BehaviourOf<GX_SteeringWheel> {
public:
    // The wheel's image: receives the pointer events and is turned.
    engine::core::Ref<engine::ui::Image> UI_Element;
    // (0, 0, -wheelAngle), rewritten every frame.
    static inline engine::core::Vec3 rotationAxis{0, 0, 0};
    static inline const bool rotationAxisReset_ = engine::core::registerReset([] { rotationAxis = engine::core::Vec3(0, 0, 0); });
    engine::core::Vec3 rotations{0, 0, 0};

    float GetAngle() const { return wheelAngle; }
    // wheelAngle / maximumSteeringAngle; not limited to -1..1.
    float GetClampedValue() const { return wheelAngle / maximumSteeringAngle; }
    // Adds pointer down, drag and pointer up entries to the image's event trigger.
    void InitEventsSystem();
    void PressEvent(engine::ui::BaseEventData& eventData);
    void DragEvent(engine::ui::BaseEventData& eventData);
    void ReleaseEvent(engine::ui::BaseEventData& eventData);

    void start() override;
    void update() override;
    void deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) override;

private:
    // Pointer closer than this to the centre (pixels) does not turn the wheel.
    static constexpr float kDeadZone = 20.0f;

    engine::core::Ref<engine::ui::RectTransform> rectT;
    engine::core::Vec2 centerPoint{0, 0};
    float maximumSteeringAngle = 200;
    float wheelAngle = 0;
    float wheelPrevAngle = 0;
};

}  // namespace game
