/*
 * Checks how a Camera maps between world space, screen pixels and clip space, and how the main
 * camera is chosen. Screen points carry pixels in x and y and the distance along the camera's
 * forward axis in z, and that depth is what lets a point be mapped back to the world. Results
 * depend on the camera's transform, its field of view and clip planes, and the static Screen size,
 * which some tests change. Expected values come from simple geometry at the default 1280 by 720
 * screen unless a test sets another size.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine::core;
using namespace engine::render;

namespace {

class CameraTest : public rendertest::RenderTest {};

// The tolerance is absolute and applies to each component, so it means pixels for screen x and y
// but world units for depth.
void expectNear(const Vec3& a, const Vec3& b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(CameraTest, WorldToScreenUsesBottomLeftPixelsAndForwardDistance) {
    Camera& cam = makeCamera({0, 0, -10});
    // The camera stands at z = -10, so a point at z = 5 is 15 ahead, in the middle of the screen.
    expectNear(cam.worldToScreenPoint({0, 0, 5}), {640, 360, 15});

    Vec3 upRight = cam.worldToScreenPoint({1, 1, 0});
    EXPECT_GT(upRight.x, 640);
    EXPECT_GT(upRight.y, 360) << "y grows upwards from the bottom of the screen";

    // Points on the edges of the field of view land on the bottom row and the right column.
    float halfHeight = 10.0f * std::tan(30.0f * kDeg2Rad);
    // Half the 60 degree vertical view at distance 10 is 10 * tan(30) = 5.77 units.
    expectNear(cam.worldToScreenPoint({0, -halfHeight, 0}), {640, 0, 10});
    // The width follows from the aspect ratio: 5.77 * 1280 / 720 = 10.26 units to the right edge.
    expectNear(cam.worldToScreenPoint({halfHeight * 1280.0f / 720.0f, 0, 0}), {1280, 360, 10});

    EXPECT_LT(cam.worldToScreenPoint({0, 0, -20}).z, 0) << "behind the camera";
    EXPECT_NEAR(cam.worldToScreenPoint({0, 0, -20}).z, -10, 1e-4);
}

TEST_F(CameraTest, FollowsTheCameraTransformAndScreenSize) {
    Camera& cam = makeCamera({5, 2, 0});
    cam.transform().setRotation(math::euler(0, 90, 0));  // looks along +x
    Screen::setResolution(800, 600);
    // The centre moves to half of 800 by 600, and the depth is 15 - 5 = 10 along x.
    expectNear(cam.worldToScreenPoint({15, 2, 0}), {400, 300, 10});
    Vec3 left = cam.worldToScreenPoint({15, 2, 3});  // +z is to the left when facing +x
    EXPECT_LT(left.x, 400);

    cam.transform().setRotation(math::euler(90, 0, 0));  // looks straight down
    expectNear(cam.worldToScreenPoint({5, -8, 0}), {400, 300, 10});
}

TEST_F(CameraTest, ScreenPointsMapBackToTheWorld) {
    Camera& cam = makeCamera({1, 2, 3});
    cam.transform().setRotation(math::euler(20, -35, 0));
    // The three points lie ahead of the turned camera, at different depths and off its axis.
    const Vec3 points[] = {{4, 1, 12}, {-3, 5, 9}, {1, 2, 40}};
    for (const Vec3& p : points) {
        Vec3 s = cam.worldToScreenPoint(p);
        expectNear(cam.screenToWorldPoint(s), p, 1e-2f);
        Ray ray = cam.screenPointToRay(s);
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5);
        // With a unit direction this dot product is the distance along the ray, so getPoint()
        // gives p back only if the ray passes through it.
        float along = glm::dot(p - ray.origin, ray.direction);
        expectNear(ray.getPoint(along), p, 1e-2f);
        // Rays start on the near plane, not at the camera's position.
        EXPECT_NEAR(cam.worldToScreenPoint(ray.origin).z, cam.nearClipPlane(), 1e-3);
    }
    Ray centre = cam.screenPointToRay({640, 360, 0});
    expectNear(centre.direction, cam.transform().forward(), 1e-4f);
}

TEST_F(CameraTest, MatricesAgreeWithScreenMapping) {
    Camera& cam = makeCamera({0, 3, -4});
    cam.setClipPlanes(0.5f, 50.0f);
    // After the divide by w, depth runs from -1 on the near plane to 1 on the far plane.
    Vec4 nearCentre = cam.viewProjectionMatrix() * Vec4(cam.transform().position() + cam.transform().forward() * 0.5f, 1);
    Vec4 farCentre = cam.viewProjectionMatrix() * Vec4(cam.transform().position() + cam.transform().forward() * 50.0f, 1);
    EXPECT_NEAR(nearCentre.z / nearCentre.w, -1.0f, 1e-4);
    EXPECT_NEAR(farCentre.z / farCentre.w, 1.0f, 1e-4);
    // View space keeps +z as forward: a point 10 ahead of the camera gets z = +10, not -10.
    Vec4 v = cam.viewMatrix() * Vec4(0, 3, 6, 1);
    expectNear(Vec3(v), {0, 0, 10});
}

TEST_F(CameraTest, MainPrefersTheTaggedEnabledCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& first = makeCamera();
    Camera& tagged = makeCamera({0, 0, 0}, Camera::kMainCameraTag);
    // The tag wins over creation order, as the untagged camera was made first.
    EXPECT_EQ(Camera::main(), &tagged);
    tagged.setEnabled(false);
    EXPECT_EQ(Camera::main(), &first);
    tagged.setEnabled(true);
    tagged.gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), &first);
    first.setEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, SettingsStayUsable) {
    Camera& cam = makeCamera();
    cam.setFieldOfView(400);
    EXPECT_LT(cam.fieldOfView(), 180);
    // Any comparison with NaN is false, so the next check also fails if the NaN is stored.
    cam.setFieldOfView(std::nanf(""));
    EXPECT_LT(cam.fieldOfView(), 180);
    cam.setClipPlanes(-1, -5);
    EXPECT_GT(cam.nearClipPlane(), 0);
    EXPECT_GT(cam.farClipPlane(), cam.nearClipPlane());
    // Zero and negative sizes both become 1, which keeps width over height defined.
    Screen::setResolution(0, -3);
    EXPECT_EQ(Screen::width(), 1);
    EXPECT_EQ(Screen::height(), 1);
}

}  // namespace
