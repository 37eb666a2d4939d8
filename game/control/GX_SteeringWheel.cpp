/*
 * Turns presses and drags on a UI image into a running wheel angle and shows that angle as the
 * image's rotation. Setup hooks three handlers into the image's event trigger; a press fixes the
 * centre and the starting angle, each drag adds the change since the previous event, and the frame
 * update writes the sum to the image.
 */
#include "game/control/GX_SteeringWheel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventTrigger.h"

namespace game {

using engine::core::Ref;
using engine::core::Vec2;
using engine::core::Vec3;
using engine::ui::BaseEventData;
using engine::ui::EventTrigger;
using engine::ui::EventTriggerType;
using engine::ui::PointerEventData;

void GX_SteeringWheel::start() { InitEventsSystem(); }

void GX_SteeringWheel::InitEventsSystem() {
    engine::ui::Image* image = UI_Element.get();
    if (!image) {
        engine::core::Debug::logWarning("The steering wheel on '" + name() + "' has no UI_Element to turn.");
        return;
    }
    rectT = image->getComponent<engine::ui::RectTransform>();
    engine::core::GameObject& target = image->gameObject();
    EventTrigger* trigger = target.getComponent<EventTrigger>();
    if (!trigger) trigger = &target.addComponent<EventTrigger>();

    // The callbacks are stored on the image's object, so each holds its own copy of this Ref and
    // does nothing once the wheel is gone.
    const Ref<GX_SteeringWheel> self(this);
    auto entry = [&self](EventTriggerType kind, void (GX_SteeringWheel::*handler)(BaseEventData&)) {
        EventTrigger::Entry e;
        e.eventID = kind;
        e.callback.push_back([self, handler](BaseEventData& data) {
            if (GX_SteeringWheel* wheel = self.get()) (wheel->*handler)(data);
        });
        return e;
    };
    trigger->triggers.push_back(entry(EventTriggerType::PointerDown, &GX_SteeringWheel::PressEvent));
    trigger->triggers.push_back(entry(EventTriggerType::Drag, &GX_SteeringWheel::DragEvent));
    trigger->triggers.push_back(entry(EventTriggerType::PointerUp, &GX_SteeringWheel::ReleaseEvent));
}

void GX_SteeringWheel::PressEvent(BaseEventData& eventData) {
    auto* pointer = dynamic_cast<PointerEventData*>(&eventData);
    engine::ui::RectTransform* rt = rectT.get();
    if (!pointer || !rt) return;
    const Vec2 p = pointer->position;
    const Vec3 world = rt->transform().position();
    if (engine::render::Camera* cam = pointer->pressEventCamera.get()) {
        const Vec3 screen = cam->worldToScreenPoint(world);
        centerPoint = Vec2(screen.x, screen.y);
    } else {
        centerPoint = Vec2(world.x, world.y);  // overlay canvas: already in pixels
    }
    wheelPrevAngle = engine::core::math::angle(Vec2(0, 1), p - centerPoint);
}

void GX_SteeringWheel::DragEvent(BaseEventData& eventData) {
    auto* pointer = dynamic_cast<PointerEventData*>(&eventData);
    if (!pointer) return;
    const Vec2 p = pointer->position;
    const float a = engine::core::math::angle(Vec2(0, 1), p - centerPoint);
    if (engine::core::math::distance(p, centerPoint) > kDeadZone) {
        // The angle is measured from straight up, so a clockwise move raises it right of the
        // centre and lowers it on the left. Going from 80 to 90 on the right adds 10; going from
        // 90 to 80 on the left subtracts -10, which also adds 10.
        if (centerPoint.x < p.x) {
            wheelAngle += a - wheelPrevAngle;
        } else {
            wheelAngle -= a - wheelPrevAngle;
        }
    }
    // Stored inside the dead zone too, so leaving it does not add the angle passed there in one
    // jump.
    wheelPrevAngle = a;
}

// Counts movement since the last drag event; a pointer that has not moved adds nothing.
void GX_SteeringWheel::ReleaseEvent(BaseEventData& eventData) { DragEvent(eventData); }

void GX_SteeringWheel::update() {
    if (engine::ui::RectTransform* rt = rectT.get()) rt->transform().setLocalEulerAngles(Vec3(0, 0, -wheelAngle));
    rotationAxis = Vec3(0, 0, -wheelAngle);
    rotations = rotationAxis;
}

void GX_SteeringWheel::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "UI_Element", UI_Element);
}

}  // namespace game
