/*
 * Places a label and its arrow in the late update, above the target while it is in the camera's
 * view and near a screen edge otherwise. start() resolves TargetToIndicate to a transform once, so
 * the target has to be assigned before that. lateUpdate projects it through WorldToScreen, lets
 * OnScreen choose the branch, and writes absolute positions; with no target or no camera it leaves
 * the last placement alone.
 */
#include "game/indicators/GX_LocationIndicator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"

namespace game {

using engine::core::Vec3;

namespace {
const Vec3 kTargetHeight{0, 4, 0};
constexpr float kArrowDownRoll = 180.0f;
constexpr float kQuarterTurn = 1.5707964f;
}  // namespace

void GX_LocationIndicator::start() {
    if (engine::core::GameObject* t = TargetToIndicate.get()) targetTransform = &t->transform();
}

std::optional<Vec3> GX_LocationIndicator::WorldToScreen(const engine::core::Transform* t) {
    if (!t) {
        engine::core::Debug::log("Attached to " + name());
        return std::nullopt;
    }
    engine::render::Camera* camera = engine::render::Camera::main();
    if (!camera) {
        // The flag limits the warning to one per stretch without a camera; finding a camera again
        // rearms it.
        if (!reportedNoCamera_) {
            engine::core::Debug::logWarning("The pointer on '" + name() + "' has no main camera to place its label with.");
            reportedNoCamera_ = true;
        }
        return std::nullopt;
    }
    reportedNoCamera_ = false;
    return camera->worldToScreenPoint(t->position() + kTargetHeight);
}

bool GX_LocationIndicator::OnScreen(const Vec3& p) const {
    const auto w = static_cast<float>(engine::render::Screen::width());
    const auto h = static_cast<float>(engine::render::Screen::height());
    engine::render::Camera* camera = engine::render::Camera::main();
    if (!camera) return false;
    // The depth test is needed because a point behind the camera can still project inside the
    // screen's width and height.
    return p.x > 0.0f && p.x < w && p.y > 0.0f && p.y < h && p.z > camera->nearClipPlane() &&
           p.z < camera->farClipPlane();
}

float GX_LocationIndicator::canvasScale() const {
    const engine::core::Transform* label = UiStational.get();
    const engine::core::Transform* parent = label ? label->parent() : nullptr;
    const float k = parent ? parent->lossyScale().y : 1.0f;
    // A scale of zero would wipe out the offsets and a negative one would flip them, so both count
    // as 1.
    return k > 0.0f ? k : 1.0f;
}

void GX_LocationIndicator::lateUpdate() {
    const std::optional<Vec3> p = WorldToScreen(targetTransform.get());
    if (!p) return;
    onScreen_ = OnScreen(*p);
    if (onScreen_) {
        const float k = canvasScale();
        const Vec3 s = *p + onScreenPositionOffset * k;
        if (engine::core::Transform* arrow = UiRotational.get()) {
            // UpdateOffScreen leaves the arrow turned toward its target, so the roll has to be set
            // again here.
            arrow->setLocalEulerAngles(Vec3(0.0f, 0.0f, kArrowDownRoll));
            // The arrow's offset adds to the label's, since s already includes
            // onScreenPositionOffset.
            arrow->setPosition(s + onScreenPositionOffsetArrow * k);
        }
        if (engine::core::Transform* label = UiStational.get()) label->setPosition(s);
    } else {
        UpdateOffScreen(*p);
    }
}

void GX_LocationIndicator::UpdateOffScreen(const Vec3& p) {
    const auto w = static_cast<float>(engine::render::Screen::width());
    const auto h = static_cast<float>(engine::render::Screen::height());
    const Vec3 centre(w / 2.0f, h / 2.0f, 0.0f);
    Vec3 v = p - centre;
    if (v.z < 0.0f) v = -v;  // behind the camera the projection is mirrored

    // An angle of 0 means straight up, so cs has the sign of v.y and m equals -v.y / v.x.
    const float angle = std::atan2(v.y, v.x) - kQuarterTurn;
    const float cs = std::cos(angle);
    const float sn = std::sin(angle);
    const float m = cs / sn;
    const float bx = offScreenPositionOffset * w / 2.0f;
    const float by = offScreenPositionOffset * h / 2.0f;

    // Where the line from the centre meets the top or bottom edge, else the side it reaches first.
    float qx, qy;
    if (cs > 0.0f) {
        qx = -by / m;
        qy = by;
    } else {
        qx = by / m;
        qy = -by;
    }
    // With bx 450, by 225 and v (400, 100), m is -0.25 and the top edge would be met at x = 900;
    // that lies beyond 450, so the point becomes (450, 112.5).
    if (qx > bx) {
        qx = bx;
        qy = -m * bx;
    } else if (qx < -bx) {
        qx = -bx;
        qy = m * bx;
    }

    const Vec3 position(centre.x + qx, centre.y + qy, 0.0f);
    Vec3 labelPosition = position;
    if (offScreenLabelGap.x > 0.0f && offScreenLabelGap.y > 0.0f) {
        // The label beside the arrow, toward the centre, so the arrow never covers the count.
        const float len = std::sqrt(qx * qx + qy * qy);
        if (len > 1e-4f) {
            const float dx = qx / len, dy = qy / len;
            // The distance from the centre of a box with half sizes offScreenLabelGap to its
            // border in direction (dx, dy): with gaps 80 and 40 and direction (0.6, 0.8) it is 1 /
            // 0.02 = 50.
            const float t = 1.0f / std::max(std::fabs(dx) / offScreenLabelGap.x, std::fabs(dy) / offScreenLabelGap.y);
            labelPosition -= Vec3(dx, dy, 0.0f) * (t * canvasScale());
        }
    }
    if (engine::core::Transform* label = UiStational.get()) label->setPosition(labelPosition);
    if (engine::core::Transform* arrow = UiRotational.get()) {
        arrow->setPosition(position);
        arrow->setRotation(engine::core::math::euler(0.0f, 0.0f, angle * engine::core::kRad2Deg));
    }
}

void GX_LocationIndicator::deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) {
    loader.get(j, "TargetToIndicate", TargetToIndicate);
    loader.get(j, "offScreenPositionOffset", offScreenPositionOffset);
    loader.get(j, "onScreenPositionOffset", onScreenPositionOffset);
    loader.get(j, "onScreenPositionOffsetArrow", onScreenPositionOffsetArrow);
    loader.get(j, "offScreenLabelGap", offScreenLabelGap);
    loader.get(j, "UiStational", UiStational);
    loader.get(j, "UiRotational", UiRotational);
}

}  // namespace game
