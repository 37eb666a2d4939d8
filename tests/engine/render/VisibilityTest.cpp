#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/render/MeshRenderer.h"
#include "engine/render/RendererRegistry.h"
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

// Plane by plane, as a reader of the frustum would write it.
bool outsideSomePlane(const Frustum& f, const Vec3& c, const Vec3& e) {
    for (const Vec4& p : f.planes()) {
        const float d = p.x * c.x + p.y * c.y + p.z * c.z + p.w;
        const float r = std::fabs(p.x) * e.x + std::fabs(p.y) * e.y + std::fabs(p.z) * e.z;
        if (d + r < 0) return true;
    }
    return false;
}

TEST_F(VisibilityTest, FrustumTestAgreesWithPlaneByPlane) {
    camera->transform().setPosition({3, 7, -2});
    camera->transform().setRotation(math::euler(25, 40, 5));
    camera->setClipPlanes(0.5f, 200.0f);
    const Frustum f = camera->frustum();
    uint32_t seed = 7;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    std::vector<std::pair<Vec3, Vec3>> boxes;
    for (int i = 0; i < 4000; ++i) {
        boxes.push_back({{next(-250, 250), next(-250, 250), next(-250, 250)}, {next(0, 20), next(0, 3), next(0, 20)}});
    }
    // Boxes that just touch a plane from outside: d + r is zero or one step either side.
    for (const Vec4& p : f.planes()) {
        for (float k : {-1.0f, 0.0f, 1.0f}) {
            const Vec3 n(p);
            const Vec3 c = n * (-p.w - 2.0f + k * 1e-5f);
            boxes.push_back({c, Vec3(2.0f / (std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z)))});
        }
    }
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const Vec3& odd : {Vec3(nan, 0, 0), Vec3(inf, 0, 0), Vec3(-inf, 0, 5), Vec3(0, 0, inf)}) {
        boxes.push_back({odd, Vec3(1)});
        const Vec3 wide(std::fabs(odd.x), std::fabs(odd.y), std::fabs(odd.z));
        boxes.push_back({Vec3(0, 0, 10), wide});
        boxes.push_back({Vec3(0, 0, -50), wide});
    }
    int inside = 0;
    for (const auto& [c, e] : boxes) {
        const bool seen = f.intersects(c, e);
        inside += seen;
        EXPECT_EQ(seen, !outsideSomePlane(f, c, e)) << c.x << ", " << c.y << ", " << c.z << " extents " << e.x << ", " << e.y << ", " << e.z;
    }
    EXPECT_GT(inside, 100);
    EXPECT_LT(inside, 3900);
    EXPECT_TRUE(Frustum().intersects(Vec3(1e30f), Vec3(0))) << "an empty frustum culls nothing";
}

TEST_F(VisibilityTest, RootBoxesMatchTheWorldMatrixPath) {
    // A root's box is built from its local values; it must equal the box through its matrix.
    uint32_t seed = 99;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 300; ++i) {
        Thing t = thing({next(-40, 40), next(-5, 5), next(-10, 60)});
        t.go->transform().setRotation(math::euler(next(-180, 180), next(-180, 180), next(-180, 180)));
        t.go->transform().setLocalScale({next(0.1f, 4), next(-2, 3), next(0.5f, 2)});
        t.renderer->setLocalBounds(Bounds({next(-1, 1), next(0, 2), next(-1, 1)}, {next(0, 3), next(0, 3), next(0, 3)}));
        renderers.push_back(t.renderer);
    }
    frames(1);
    for (MeshRenderer* r : renderers) {
        const RendererRow& row = RendererRegistry::table().row(r->registryIndex());
        const Bounds b = r->bounds();
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(row.worldCenter[k], b.center[k]);
            EXPECT_EQ(row.worldExtents[k], b.extents()[k]);
        }
        EXPECT_EQ(r->isVisible(), camera->frustum().intersects(b));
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

// The pass finds its few changes among many unchanged rows; a change or a child in any place,
// the last rows of a count that is not a multiple of eight included, must be found, once.
TEST_F(VisibilityTest, ChangesAnywhereInTheRowsAreReportedOnce) {
    std::vector<Thing> roots;
    for (int i = 0; i < 19; ++i) roots.push_back(thing({float(i % 5) - 2.0f, 0, i % 2 ? 20.0f : -20.0f}));
    Thing parent = thing({0, 0, -20}, "Parent");
    Thing child = thing({0, 0, 0}, "Child");
    child.go->transform().setParent(&parent.go->transform(), false);
    frames(1);
    const size_t firstVisible = visibility->visibleCount();
    EXPECT_EQ(firstVisible, 9u);  // the odd rows
    for (size_t i = 0; i < roots.size(); ++i) EXPECT_EQ(roots[i].probe->becameVisible, int(i % 2)) << i;

    // Flip the first, a middle and the last root, and the child through its parent.
    for (size_t i : {size_t(0), size_t(9), roots.size() - 1}) {
        const Vec3 p = roots[i].go->transform().position();
        roots[i].go->transform().setPosition({p.x, p.y, -p.z});
    }
    parent.go->transform().setPosition({0, 0, 20});
    frames(2);
    for (size_t i = 0; i < roots.size(); ++i) {
        const bool flipped = i == 0 || i == 9 || i == roots.size() - 1;
        const bool nowSeen = (i % 2 == 1) != flipped;
        EXPECT_EQ(roots[i].renderer->isVisible(), nowSeen) << i;
        EXPECT_EQ(roots[i].probe->becameVisible + roots[i].probe->becameInvisible, int(i % 2) + (flipped ? 1 : 0)) << i;
    }
    EXPECT_EQ(child.probe->becameVisible, 1);
    EXPECT_EQ(parent.probe->becameVisible, 1);
    EXPECT_EQ(visibility->testedCount(), roots.size() + 2);
}

}  // namespace
