/*
 * Checks the remapping, spinning and scene loading of small control components on the fixture's
 * live scene. The remap and spin tests set public fields, run a frame so that the component
 * updates, then read its outputs or its transform. The loading test takes the other way in: it
 * builds objects from JSON and compares the fields without running a frame, so it sees the values
 * just as the loader left them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/Json.h"
#include "engine/core/SceneLoader.h"
#include "game/control/ControlComponents.h"
#include "game/control/GX_CamFollower.h"
#include "game/control/GX_PlayerMovement.h"
#include "game/control/GX_RotateCharacter.h"
#include "game/control/GX_Remap.h"
#include "game/control/GX_SimpleRotate.h"
#include "tests/game/control/ControlFixture.h"

using namespace game;

using namespace engine::core;

namespace {

using UtilityComponentsTest = ControlTest;

TEST_F(UtilityComponentsTest, RemapMapsUnclampedAsAPercentage) {
    auto& remap = scene().createObject("Remap").addComponent<GX_Remap>();
    remap.range1 = Vec2(0, 10);
    remap.range2 = Vec2(0, 1);
    struct Case {
        float current, val;
    } cases[] = {{5, 50}, {0, 0}, {10, 100}, {15, 150}, {-2, -20}};
    // One component serves every case, so each frame must recompute both outputs from the new
    // input. An input of 5 lies halfway along 0 to 10, which gives 0.5 in range2 and 50 in Val.
    for (const Case& c : cases) {
        remap.current = c.current;
        frames(1);
        EXPECT_NEAR(remap.Val, c.val, 1e-4f) << "current " << c.current;
        // Percentage is the complement of Val and is not clamped either: input 15 gives 150 and
        // -50, input -2 gives -20 and 120.
        EXPECT_NEAR(remap.Percentage, 100.0f - c.val, 1e-4f);
    }
}

TEST_F(UtilityComponentsTest, RemapOverAnEmptyInputRangeGivesNoFiniteValue) {
    auto& remap = scene().createObject("Remap").addComponent<GX_Remap>();
    remap.range1 = Vec2(4, 4);
    remap.range2 = Vec2(0, 1);
    remap.current = 6;
    frames(1);
    // The input range has zero width, so 6 gives (6 - 4) / 0, which is infinite in float
    // arithmetic, and the complement cannot be finite either.
    EXPECT_TRUE(std::isinf(remap.Val));
    EXPECT_FALSE(std::isfinite(remap.Percentage));

    remap.current = 4;  // 0 / 0
    frames(1);
    EXPECT_TRUE(std::isnan(remap.Val));
}

TEST_F(UtilityComponentsTest, SimpleRotateSpinsAboutItsOwnZ) {
    GameObject& go = scene().createObject("Spinner");
    go.transform().setRotation(math::euler(0, 90, 0));  // own z is world +x
    auto& spin = go.addComponent<GX_SimpleRotate>();
    spin.speed = 3;  // 300 degrees per second
    frames(1, 0.1);
    // 300 degrees per second for 0.1 s is 30 degrees. The spin is multiplied on the right, which
    // applies it about the object's own axis and not the world's.
    const Quat expected = math::euler(0, 90, 0) * math::euler(0, 0, 30);
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::abs(glm::dot(go.transform().rotation(), expected)), 1.0f, 1e-6f);
    const Vec3 f = go.transform().forward();
    EXPECT_NEAR(f.x, 1.0f, 1e-5f);  // the spin axis itself does not move
}

}  // namespace

namespace {

TEST_F(UtilityComponentsTest, SceneDataSetsTheEditorFields) {
    // The component types have to be registered before the build, which looks them up by the type
    // names in the data.
    registerControlComponents();
    const Json data = Json::parse(R"({
      "objects": [
        {"name": "Target", "id": "target", "position": [1, 0, 2]},
        {"name": "Camera", "components": [
          {"type": "GX_CamFollower", "target": "#target", "remapDistance": [14, 34], "positionOffset": [0, 5, -7.5]}]},
        {"name": "Player", "components": [{"type": "GX_PlayerMovement", "speed": 7.5}]},
        {"name": "Pad", "components": [{"type": "GX_TouchRotateSingle", "maxDistanceInInch": 0.5}]},
        {"name": "Remap", "components": [{"type": "GX_Remap", "range1": [0, 4], "range2": [1, 2], "current": 3}]},
        {"name": "Spinner", "components": [{"type": "GX_SimpleRotate", "speed": 2}, {"type": "GX_RotateCharacter"}]}
      ]})");
    std::string error;
    ASSERT_TRUE(SceneLoader::build(scene(), data, error)) << error;

    auto* cam = scene().find("Camera")->getComponent<GX_CamFollower>();
    ASSERT_NE(cam, nullptr);
    // "#target" refers to the object whose id is "target", and the reference resolves to that
    // object's transform, not to a copy of its position.
    EXPECT_EQ(cam->target.get(), &scene().find("Target")->transform());
    EXPECT_EQ(cam->remapDistance, Vec2(14, 34));
    EXPECT_EQ(cam->positionOffset, Vec3(0, 5, -7.5f));
    // The data does not mention this field, so it keeps the component's default.
    EXPECT_FALSE(cam->canUpdate);
    EXPECT_FLOAT_EQ(scene().find("Player")->getComponent<GX_PlayerMovement>()->speed, 7.5f);
    EXPECT_FLOAT_EQ(scene().find("Pad")->getComponent<GX_TouchRotateSingle>()->maxDistanceInInch, 0.5f);
    auto* remap = scene().find("Remap")->getComponent<GX_Remap>();
    EXPECT_EQ(remap->range1, Vec2(0, 4));
    EXPECT_EQ(remap->range2, Vec2(1, 2));
    EXPECT_FLOAT_EQ(remap->current, 3.0f);
    EXPECT_EQ(scene().find("Spinner")->getComponent<GX_SimpleRotate>()->speed, 2);
    EXPECT_NE(scene().find("Spinner")->getComponent<GX_RotateCharacter>(), nullptr);
}

}  // namespace
