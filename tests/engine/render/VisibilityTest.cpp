#include <gtest/gtest.h>

#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine::core;
using namespace engine::render;
using rendertest::VisibilityProbe;

namespace {

// Camera at the origin looking along +z; the default 60 degree view, 0.3 to 1000.
class VisibilityTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        camera = &makeCamera({0, 0, 0});
    }
    struct Thing {
        GameObject* go;
        MeshRenderer* renderer;
        VisibilityProbe* probe;
    };
    Thing thing(const Vec3& position, const char* name = "Thing") {
        GameObject& go = scene().createObject(name);
        go.transform().setPosition(position);
        auto& r = go.addComponent<MeshRenderer>();
        auto& p = go.addComponent<VisibilityProbe>();
        return {&go, &r, &p};
    }
    Camera* camera = nullptr;
};

TEST_F(VisibilityTest, CallbacksFireOncePerChangeOfView) {
    Thing t = thing({0, 0, -20});
    frames(3);
    EXPECT_EQ(t.probe->becameVisible, 0);
    EXPECT_FALSE(t.renderer->isVisible());

    t.go->transform().setPosition({0, 0, 20});
    frames(3);
    EXPECT_EQ(t.probe->becameVisible, 1);
    EXPECT_EQ(t.probe->becameInvisible, 0);
    EXPECT_TRUE(t.renderer->isVisible());

    t.go->transform().setPosition({2, 1, 30});  // moves but stays in view
    frames(3);
    EXPECT_EQ(t.probe->becameVisible, 1);

    t.go->transform().setPosition({500, 0, 20});
    frames(2);
    EXPECT_EQ(t.probe->becameInvisible, 1);
    EXPECT_FALSE(t.renderer->isVisible());
    EXPECT_EQ(t.probe->becameVisible, 1);
}

TEST_F(VisibilityTest, DeactivatingOrDisablingWhileVisibleReportsInvisible) {
    Thing t = thing({0, 0, 10});
    frames(1);
    ASSERT_EQ(t.probe->becameVisible, 1);

    t.go->setActive(false);
    frames(2);
    EXPECT_EQ(t.probe->becameInvisible, 1) << "the enabled behaviours of a deactivated object hear of it";
    t.go->setActive(true);
    frames(1);
    EXPECT_EQ(t.probe->becameVisible, 2);

    t.renderer->setEnabled(false);
    frames(2);
    EXPECT_EQ(t.probe->becameInvisible, 2);
    EXPECT_FALSE(t.renderer->isVisible());
    t.renderer->setEnabled(true);
    frames(1);
    EXPECT_EQ(t.probe->becameVisible, 3);

    // A parent's deactivation hides its children's renderers too.
    GameObject& parent = scene().createObject("Parent");
    t.go->transform().setParent(&parent.transform());
    parent.setActive(false);
    frames(1);
    EXPECT_EQ(t.probe->becameInvisible, 3);

    // Disabled behaviours are not told.
    parent.setActive(true);
    frames(1);
    t.probe->setEnabled(false);
    t.go->transform().setPosition({0, 0, -50});
    frames(1);
    EXPECT_EQ(t.probe->becameInvisible, 3);
}

TEST_F(VisibilityTest, FrustumIncludesNearAndFarPlanes) {
    camera->setClipPlanes(1.0f, 100.0f);
    struct Case {
        Vec3 position;
        bool visible;
    };
    const Case cases[] = {
        {{0, 0, 50}, true},
        {{0, 0, 100.4f}, true},   // unit box still reaches inside the far plane
        {{0, 0, 101}, false},     // beyond far
        {{0, 0, 0.8f}, true},     // straddles the near plane
        {{0, 0, 0.4f}, false},    // between the camera and the near plane
        {{0, 0, -10}, false},     // behind the camera
        {{0, 6.4f, 10}, true},    // the top plane is at y = 6.06 where the box ends (z = 10.5)
        {{0, 6.7f, 10}, false},
        {{10.5f, 0, 10}, true},   // the side plane is at x = 10.77 there
        {{11.5f, 0, 10}, false},
    };
    std::vector<Thing> things;
    for (const Case& c : cases) things.push_back(thing(c.position));
    frames(1);
    for (size_t i = 0; i < things.size(); ++i) {
        EXPECT_EQ(things[i].renderer->isVisible(), cases[i].visible)
            << "box at " << cases[i].position.x << ", " << cases[i].position.y << ", " << cases[i].position.z;
    }
}

TEST_F(VisibilityTest, WorldBoundsFollowRotationAndLossyScale) {
    // The object's centre is out of view but its scaled, rotated box reaches into it.
    GameObject& parent = scene().createObject("Parent");
    parent.transform().setLocalScale({4, 1, 1});
    Thing t = thing({30, 0, 20});
    t.go->transform().setParent(&parent.transform());
    t.go->transform().setLocalScale({5, 1, 1});
    frames(1);
    EXPECT_TRUE(t.renderer->isVisible());
    Bounds b = t.renderer->bounds();
    EXPECT_NEAR(b.size.x, 20.0f, 1e-4);

    t.go->transform().setLocalScale({1, 1, 1});
    frames(1);
    EXPECT_FALSE(t.renderer->isVisible());

    GameObject& wall = scene().createObject("Wall");
    wall.transform().setPosition({0, 0, -5});
    wall.transform().setRotation(math::euler(0, 90, 0));
    wall.transform().setLocalScale({1, 1, 20});  // long along local z, which now runs along world x
    auto& wr = wall.addComponent<MeshRenderer>();
    frames(1);
    EXPECT_FALSE(wr.isVisible()) << "rotated so its length runs across, behind the camera";
    wall.transform().setRotation(math::identity());
    frames(1);
    EXPECT_TRUE(wr.isVisible()) << "its length now reaches past the camera into view";
}

TEST_F(VisibilityTest, CallbacksMayDeactivateObjects) {
    Thing a = thing({0, 0, 10}, "A");
    Thing b = thing({1, 0, 10}, "B");
    // A hears first and hides both: B, deactivated before its turn, never became visible,
    // so it is not told it became invisible either.
    auto hideBoth = [&] {
        a.go->setActive(false);
        b.go->setActive(false);
    };
    a.probe->onVisible = hideBoth;
    b.probe->onVisible = hideBoth;
    frames(1);
    EXPECT_EQ(a.probe->becameVisible, 1);
    EXPECT_EQ(b.probe->becameVisible, 0);
    EXPECT_FALSE(b.renderer->isVisible());
    frames(3);
    EXPECT_EQ(a.probe->becameInvisible, 1);
    EXPECT_EQ(b.probe->becameInvisible, 0);

    // A callback that destroys another visible object before its turn.
    Thing c = thing({0, 0, 12}, "C");
    Thing d = thing({0, 1, 12}, "D");
    c.probe->onVisible = [&] { scene().destroyImmediate(*d.go); };
    d.probe->onVisible = [&] { scene().destroyImmediate(*c.go); };
    frames(2);
    EXPECT_NE(scene().find("C"), nullptr);
    EXPECT_EQ(scene().find("D"), nullptr);
    EXPECT_EQ(c.probe->becameVisible, 1);
}

TEST_F(VisibilityTest, NeedsAnEnabledCameraAndLiveRenderer) {
    Thing t = thing({0, 0, 10});
    camera->setEnabled(false);
    frames(1);
    EXPECT_FALSE(t.renderer->isVisible());
    EXPECT_EQ(t.probe->becameVisible, 0);

    Camera& side = makeCamera({100, 0, 0});
    side.transform().setRotation(math::euler(0, -90, 0));  // looks along -x, at the thing
    frames(1);
    EXPECT_TRUE(t.renderer->isVisible());

    // Templates never take part.
    GameObject& tmpl = scene().createTemplate("Prefab");
    auto& tr = tmpl.addComponent<SkinnedMeshRenderer>();
    tmpl.transform().setPosition({0, 0, 10});
    frames(1);
    EXPECT_FALSE(tr.isVisible());
    GameObject& inst = scene().instantiate(tmpl);
    frames(1);
    EXPECT_TRUE(inst.getComponent<SkinnedMeshRenderer>()->isVisible());
    EXPECT_EQ(visibility->visibleCount(), 2u);
}

}  // namespace
