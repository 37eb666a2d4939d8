/*
 * Checks object lifetime, lookups and world transforms in the scene. A Ref is a handle that tests
 * false once its target is gone, and most lifetime tests take one, destroy the target and look at
 * the handle again. Deferred destruction needs a frame to take effect, while the immediate form
 * acts within the call. The transform tests compare world values with ones worked out by hand or
 * rebuilt from local parts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/Scene.h"
#include "tests/support/EngineFixture.h"

using namespace engine::core;

namespace {

class Probe : public BehaviourOf<Probe> {
public:
    // Static, because the count has to be read after the Probe itself is gone.
    static inline int destroyed = 0;
    void onDestroy() override { ++destroyed; }
};

using RefAndDestroyTest = testsupport::EngineTest;

TEST_F(RefAndDestroyTest, DestroyIsDeferredToTheEndOfTheFrame) {
    Probe::destroyed = 0;
    GameObject& go = scene().createObject("a");
    GameObject& child = scene().createObject("b", &go.transform());
    Ref<GameObject> ref(&go);
    Ref<Probe> probe(&child.addComponent<Probe>());
    Ref<Transform> t(&child.transform());
    scene().destroy(go);
    EXPECT_TRUE(ref);  // still readable in the frame it was destroyed in
    // The destroyed mark is set at once, though the object stays reachable through its handles
    // until the frame ends.
    EXPECT_TRUE(go.isDestroyed());
    frames(1);
    // Destroying the parent takes the child with it, so handles to the child's component and
    // transform go empty too.
    EXPECT_FALSE(ref);
    EXPECT_FALSE(probe);
    EXPECT_FALSE(t);
    EXPECT_TRUE(ref == nullptr);
    // The handle still remembers that it was assigned: isSet tells a dead target from a handle
    // that was given none, which the boolean test does not.
    EXPECT_TRUE(ref.isSet());
    EXPECT_EQ(Probe::destroyed, 1);
    EXPECT_EQ(scene().objectCount(), 0u);
}

TEST_F(RefAndDestroyTest, ImmediateDestroyAndSlotReuse) {
    GameObject& a = scene().createObject("a");
    Ref<GameObject> ra(&a);
    scene().destroyImmediate(a);
    EXPECT_FALSE(ra);
    // A new object may reuse the slot; the old handle must not see it.
    GameObject& b = scene().createObject("b");
    EXPECT_FALSE(ra);
    EXPECT_EQ(Ref<GameObject>(&b).get(), &b);
}

TEST_F(RefAndDestroyTest, EqualityIsIdentityAndDestroyedEqualsEmpty) {
    GameObject& a = scene().createObject("a");
    GameObject& b = scene().createObject("b");
    Ref<GameObject> ra(&a), ra2(&a), rb(&b), empty;
    EXPECT_TRUE(ra == ra2);
    EXPECT_FALSE(ra == rb);
    scene().destroyImmediate(b);
    // A dead handle compares equal to one that was not assigned, so code can test for null without
    // caring which it holds.
    EXPECT_TRUE(rb == empty);
}

TEST_F(RefAndDestroyTest, DestroyingAComponentKeepsTheObject) {
    GameObject& a = scene().createObject("a");
    Ref<Probe> p(&a.addComponent<Probe>());
    // Destroying through a component removes just that component, and is deferred to the end of
    // the frame like an object.
    scene().destroy(*p);
    frames(1);
    EXPECT_FALSE(p);
    EXPECT_EQ(a.getComponent<Probe>(), nullptr);
}

TEST_F(RefAndDestroyTest, FindOverActiveObjectsInCreationOrder) {
    GameObject& a = scene().createObject("a");
    GameObject& b = scene().createObject("b");
    GameObject& c = scene().createObject("c");
    Probe& pa = a.addComponent<Probe>();
    b.addComponent<Probe>();
    Probe& pc = c.addComponent<Probe>();
    b.setActive(false);
    auto all = scene().findObjectsOfType<Probe>();
    // The inactive b is skipped both by type and by name, while a and c keep their creation order.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], &pa);
    EXPECT_EQ(all[1], &pc);
    EXPECT_EQ(scene().findObjectOfType<Probe>(), &pa);
    EXPECT_EQ(scene().find("b"), nullptr);
    EXPECT_EQ(scene().find("c"), &c);
}

TEST_F(RefAndDestroyTest, WorldTransformsFollowParents) {
    GameObject& p = scene().createObject("p");
    GameObject& c = scene().createObject("c", &p.transform());
    p.transform().setPosition(Vec3(10, 0, 0));
    p.transform().setRotation(math::euler(0, 90, 0));
    c.transform().setLocalPosition(Vec3(0, 0, 1));
    Vec3 w = c.transform().position();
    // A yaw of 90 degrees turns +z into +x, so the local offset (0, 0, 1) becomes (1, 0, 0), and
    // adding the parent's 10 gives x = 11 and z = 0.
    EXPECT_NEAR(w.x, 11, 1e-5);
    EXPECT_NEAR(w.z, 0, 1e-5);
    Vec3 f = p.transform().forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
    // Setting a world position under a moved and turned parent must be converted to a local one,
    // and reading it back has to give the same point.
    c.transform().setPosition(Vec3(0, 0, 0));
    EXPECT_NEAR(c.transform().position().x, 0, 1e-5);
}

// World queries after every kind of local change, each made after an earlier query, match the
// matrices built from scratch; every change (and no query) moves the change stamp.
TEST_F(RefAndDestroyTest, WorldQueriesSeeEveryLocalChange) {
    GameObject& p = scene().createObject("p");
    GameObject& c = scene().createObject("c", &p.transform());
    Transform& pt = p.transform();
    Transform& ct = c.transform();
    ct.setLocalPosition(Vec3(1, 2, 3));
    // Rebuilds a local matrix as translation * rotation * scale straight from the local values, so
    // no stored matrix can influence the expected result.
    auto fresh = [](const Transform& t) {
        return glm::translate(Mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
               glm::scale(Mat4(1.0f), t.localScale());
    };
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The changes build on one another, as the parent is not reset in between. It has no parent of
    // its own, so the world setters can be checked through its local values as well.
    const std::vector<Change> changes = {
        {"local position", [&] { pt.setLocalPosition(Vec3(10, 0, -4)); }},
        {"local rotation", [&] { pt.setLocalRotation(math::euler(0, 30, 0)); }},
        {"local scale", [&] { pt.setLocalScale(Vec3(2, 1, 3)); }},
        {"local euler angles", [&] { pt.setLocalEulerAngles(Vec3(10, 45, 0)); }},
        {"rotate self", [&] { pt.rotateSelf(Vec3(0, 15, 0)); }},
        {"world position", [&] { pt.setPosition(Vec3(-3, 1, 7)); }},
        {"world rotation", [&] { pt.setRotation(math::euler(0, -60, 0)); }},
        {"euler angles", [&] { pt.setEulerAngles(Vec3(0, 120, 0)); }},
    };
    for (const Change& ch : changes) {
        (void)ct.position();  // the parent's matrix is in use before the change
        // Read after the query, so the comparison below measures the change alone.
        const uint32_t before = pt.changeStamp();
        ch.apply();
        EXPECT_NE(pt.changeStamp(), before) << ch.what;
        // The parent's local matrix is also its world matrix, and w = 1 makes its translation
        // count for the child's position.
        const Vec3 expected = Vec3(fresh(pt) * Vec4(ct.localPosition(), 1.0f));
        const Vec3 got = ct.position();
        EXPECT_NEAR(got.x, expected.x, 1e-4) << ch.what;
        EXPECT_NEAR(got.y, expected.y, 1e-4) << ch.what;
        EXPECT_NEAR(got.z, expected.z, 1e-4) << ch.what;
        // The full matrix is compared as well, since a position alone would not show a wrong
        // rotation or scale in the child.
        const Mat4 m = ct.localToWorld(), e = fresh(pt) * fresh(ct);
        for (int k = 0; k < 4; ++k)
            for (int r = 0; r < 4; ++r) EXPECT_NEAR(m[k][r], e[k][r], 1e-4) << ch.what;
    }

    const uint32_t still = ct.changeStamp();
    (void)ct.position();
    (void)ct.localToWorld();
    (void)ct.rotation();
    EXPECT_EQ(ct.changeStamp(), still) << "queries change nothing";
    const Vec3 world = ct.position();
    // Passing true keeps the world position while the parent is dropped, so the local values must
    // take over what the parent contributed. The stamp moves even though the position stays where
    // it was.
    ct.setParent(nullptr, true);
    EXPECT_NE(ct.changeStamp(), still) << "a new parent moves the object in the world";
    EXPECT_NEAR(ct.position().x, world.x, 1e-4);
    EXPECT_NEAR(ct.position().z, world.z, 1e-4);
}

}  // namespace
