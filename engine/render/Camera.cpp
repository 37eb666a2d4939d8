/*
 * Keeps a registry of cameras and converts points between world, viewport and screen space.
 * Constructors add to the registry and the destructor removes, while main() picks from it by live
 * flag and tag. World-to-screen goes through the view and projection matrices; the way back skips
 * matrix inversion and rebuilds the point from the field of view, aspect and depth. Both
 * directions use the same stable tangent, so they agree.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/StableMath.h"
#include "engine/render/Screen.h"

namespace engine::render {

using engine::core::Mat4;
using engine::core::Vec3;
using engine::core::Vec4;

namespace {

constexpr float kMinFov = 0.01f;
constexpr float kMaxFov = 179.0f;
constexpr float kMinNear = 1e-4f;

std::vector<Camera*>& cameras() {
    static auto* list = new std::vector<Camera*>();  // outlives engine teardown at exit
    return *list;
}

}  // namespace

Camera::Camera() { cameras().push_back(this); }

// The live flag is not copied: a copy of an enabled camera stays out of main() until its own
// onEnable runs.
Camera::Camera(const Camera& other)
    : BehaviourOf<Camera>(other), fieldOfView_(other.fieldOfView_), near_(other.near_), far_(other.far_) {
    cameras().push_back(this);
}

Camera::~Camera() {
    auto& list = cameras();
    // Erasing in place keeps creation order, which decides main()'s fallback when no live camera
    // has the tag.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<Camera*>& Camera::all() { return cameras(); }

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : cameras()) {
        if (!c->live_) continue;
        if (c->gameObject().tag() == kMainCameraTag) return c;
        if (!first) first = c;
    }
    return first;
}

void Camera::setFieldOfView(float degrees) {
    if (!std::isfinite(degrees)) return;
    fieldOfView_ = std::clamp(degrees, kMinFov, kMaxFov);
}

void Camera::setClipPlanes(float nearDistance, float farDistance) {
    if (!std::isfinite(nearDistance) || !std::isfinite(farDistance)) return;
    near_ = std::max(nearDistance, kMinNear);
    // The margin keeps far - near above zero, since projectionMatrix() divides by it: near 0.3
    // with far 0.1 gives far 0.3004.
    far_ = std::max(farDistance, near_ * 1.001f + kMinNear);
}

float Camera::aspect() const { return Screen::aspect(); }

Mat4 Camera::viewMatrix() const {
    const auto& t = transform();
    // The conjugate equals the inverse only for a unit quaternion, hence the normalize first.
    Mat4 inverseRotation = glm::mat4_cast(glm::conjugate(glm::normalize(t.rotation())));
    return inverseRotation * glm::translate(Mat4(1.0f), -t.position());
}

// glm::perspectiveLH_NO's matrix, with the stable tangent: the bot looks through it, so it
// is gameplay.
Mat4 Camera::projectionMatrix() const {
    const float tanHalf = engine::core::stable::tan(fieldOfView_ * engine::core::kDeg2Rad * 0.5f);
    Mat4 m(0.0f);
    m[0][0] = 1.0f / (aspect() * tanHalf);
    m[1][1] = 1.0f / tanHalf;
    m[2][2] = (far_ + near_) / (far_ - near_);
    m[2][3] = 1.0f;
    m[3][2] = -(2.0f * far_ * near_) / (far_ - near_);
    return m;
}

Vec3 Camera::worldToViewportPoint(const Vec3& world) const {
    Vec4 view = viewMatrix() * Vec4(world, 1.0f);
    Vec4 clip = projectionMatrix() * view;
    float w = clip.w;
    // Points level with the camera have w near 0; the clamp avoids dividing by zero and keeps the
    // sign, so points just behind still come out mirrored.
    if (std::fabs(w) < 1e-7f) w = w < 0 ? -1e-7f : 1e-7f;
    return Vec3((clip.x / w) * 0.5f + 0.5f, (clip.y / w) * 0.5f + 0.5f, view.z);
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
    Vec3 v = worldToViewportPoint(world);
    return Vec3(v.x * static_cast<float>(Screen::width()), v.y * static_cast<float>(Screen::height()), v.z);
}

Vec3 Camera::screenToWorldPoint(const Vec3& screen) const {
    float ndcX = screen.x / static_cast<float>(Screen::width()) * 2.0f - 1.0f;
    float ndcY = screen.y / static_cast<float>(Screen::height()) * 2.0f - 1.0f;
    float halfHeight = engine::core::stable::tan(fieldOfView_ * engine::core::kDeg2Rad * 0.5f);
    // At depth z the view's half height is z * tan(fov / 2): with 60 degrees and z = 10, the top
    // edge lies about 5.77 above the axis.
    Vec3 local(ndcX * halfHeight * aspect() * screen.z, ndcY * halfHeight * screen.z, screen.z);
    const auto& t = transform();
    return t.position() + glm::normalize(t.rotation()) * local;
}

Ray Camera::screenPointToRay(const Vec3& screen) const {
    Vec3 origin = screenToWorldPoint(Vec3(screen.x, screen.y, near_));
    Vec3 dir = origin - transform().position();
    float len = glm::length(dir);
    return Ray{origin, len > 0 ? dir / len : transform().forward()};
}

void Camera::deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) {
    float fov = fieldOfView_, n = near_, f = far_;
    loader.get(data, "fieldOfView", fov);
    loader.get(data, "near", n);
    loader.get(data, "far", f);
    // Written as negated comparisons so that NaN fails too. All three checks come before the
    // setters, which would clamp bad values silently, so a rejected field leaves the camera
    // unchanged.
    if (!(fov > 0 && fov < 180)) return loader.fail("field \"fieldOfView\" must be between 0 and 180 degrees");
    if (!(n > 0)) return loader.fail("field \"near\" must be above 0");
    if (!(f > n)) return loader.fail("field \"far\" must be beyond \"near\"");
    setFieldOfView(fov);
    setClipPlanes(n, f);
}

}  // namespace engine::render
