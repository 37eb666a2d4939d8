#pragma once
// A perspective camera looking along its transform's forward (+z), drawing to the whole
// screen. Conventions are left-handed: view space has x right, y up, z forward, so a
// point's view-space z is its distance in front of the camera. projectionMatrix() maps
// view depth near..far to clip depth -w..w (OpenGL clip space). Screen points are pixels
// from the bottom-left corner of the screen.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Frustum.h"
#include "engine/render/Ray.h"

namespace engine::render {

class Camera final : public engine::core::BehaviourOf<Camera> {
public:
    static constexpr const char* kMainCameraTag = "MainCamera";

    Camera();
    Camera(const Camera& other);
    Camera& operator=(const Camera&) = delete;
    ~Camera() override;

    // Vertical field of view in degrees, kept within (0, 180).
    float fieldOfView() const { return fieldOfView_; }
    void setFieldOfView(float degrees);
    // Clip distances: near stays positive and far stays beyond near.
    float nearClipPlane() const { return near_; }
    float farClipPlane() const { return far_; }
    void setClipPlanes(float nearDistance, float farDistance);
    float aspect() const;

    engine::core::Mat4 viewMatrix() const;
    engine::core::Mat4 projectionMatrix() const;
    engine::core::Mat4 viewProjectionMatrix() const { return projectionMatrix() * viewMatrix(); }
    Frustum frustum() const { return Frustum::fromMatrix(viewProjectionMatrix()); }

    // x, y: pixels from the bottom-left; z: distance in front of the camera along its
    // forward axis in world units (negative behind, where x and y come out mirrored).
    engine::core::Vec3 worldToScreenPoint(const engine::core::Vec3& world) const;
    // As above with x, y in 0..1 across the screen.
    engine::core::Vec3 worldToViewportPoint(const engine::core::Vec3& world) const;
    // Inverse of worldToScreenPoint: z is the distance in front of the camera.
    engine::core::Vec3 screenToWorldPoint(const engine::core::Vec3& screen) const;
    // From the near plane through the screen point (z of the input is ignored).
    Ray screenPointToRay(const engine::core::Vec3& screen) const;

    // Enabled and on an active object (follows onEnable/onDisable).
    bool live() const { return live_; }
    // The enabled camera tagged "MainCamera", else the first enabled camera; nullptr if none.
    static Camera* main();
    // Every camera in creation order, including disabled ones and those on templates.
    static const std::vector<Camera*>& all();

    void onEnable() final { live_ = true; }
    void onDisable() final { live_ = false; }
    // "fieldOfView", "near", "far".
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;

private:
    float fieldOfView_ = 60.0f;
    float near_ = 0.3f;
    float far_ = 1000.0f;
    bool live_ = false;
};

}  // namespace engine::render
