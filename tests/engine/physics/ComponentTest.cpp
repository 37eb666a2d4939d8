// Collider components in small scenes built in code: contact callbacks, layers, activity,
// dispatch order safety, ray casts, the character controller, scene loads and scene files.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/SceneLoader.h"
#include "engine/core/Json.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/EngineFixture.h"

using namespace engine::core;
using namespace engine::physics;

namespace {

// Records the contacts its object is told about, as "trigger:<other object>".
class ContactLog : public BehaviourOf<ContactLog> {
public:
    std::vector<std::string> seen;
    std::function<void(Component&)> onEnter;
    void onTriggerEnter(Component& other) override { record("trigger:", other); }
    void onCollisionEnter(Component& other) override { record("collision:", other); }

private:
    // The contact is logged before onEnter runs, so it stays on record even when the callback
    // destroys or deactivates objects. An empty onEnter is skipped.
    void record(const char* kind, Component& other) {
        seen.push_back(kind + other.gameObject().name());
        if (onEnter) onEnter(other);
    }
};

// Adds its label to a shared list at each trigger contact.
class OrderedLog : public BehaviourOf<OrderedLog> {
public:
    std::string label;
    // Must be set before the first contact, as onTriggerEnter writes through it unchecked.
    std::vector<std::string>* out = nullptr;
    void onTriggerEnter(Component&) override { out->push_back(label); }
};

// Counts its trigger contacts; while `quiet` it says it ignores them.
class Gate : public BehaviourOf<Gate> {
public:
    bool quiet = false;
    int told = 0;
    std::function<void()> onEnter;
    bool ignoresContacts() const override { return quiet; }
    // The count goes up even while quiet, which lets a test see that a contact was delivered to a
    // handler that said it ignores them.
    void onTriggerEnter(Component&) override {
        ++told;
        if (onEnter) onEnter();
    }
};

// A behaviour with no contact handler.
class Walker : public BehaviourOf<Walker> {
public:
    void update() override {}
};

// Each test builds its scene in code and then advances it with step(), since contacts are found
// and delivered there. Calls that change activity or the collider count take effect without one.
class PhysicsComponentTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The install needs the engine that the base SetUp prepares, so the order of these two
        // lines matters.
        physics = &PhysicsSystem::install(engine());
    }
    // One frame of exactly one fixed step.
    void step(int n = 1) { frames(n, 0.02); }

    // Makes a driven trigger sphere: the Rigidbody lets it meet static colliders, and the trigger
    // flag turns its contacts into trigger events. Two of these with the default radius overlap
    // when their centres are less than 1 apart.
    GameObject& character(const std::string& name, Vec3 pos, int layer = 0, float radius = 0.5f) {
        GameObject& go = scene().createObject(name);
        go.transform().setPosition(pos);
        go.setLayer(layer);
        go.addComponent<Rigidbody>().isKinematic = true;
        auto& c = go.addComponent<SphereCollider>();
        c.setIsTrigger(true);
        c.setRadius(radius);
        go.addComponent<ContactLog>();
        return go;
    }
    // There is no Rigidbody, so the box is static. With the centre raised by half a unit, scale
    // (4, 10, 6) at z = 19 spans y from 0 to 10 and z from 16 to 22.
    GameObject& building(const std::string& name, Vec3 pos, Vec3 scale, int layer = 0, float yaw = 0) {
        GameObject& go = scene().createObject(name);
        go.setTag("buildings");
        go.setLayer(layer);
        go.transform().setPosition(pos);
        go.transform().setLocalScale(scale);
        go.transform().setEulerAngles(Vec3(0, yaw, 0));
        go.addComponent<BoxCollider>().setCenter(Vec3(0, 0.5f, 0));  // unit box standing on pos
        go.addComponent<ContactLog>();
        return go;
    }
    // The object must have a ContactLog, as the pointer is not checked. Where an object has two,
    // the tests count on getting the one added first.
    static std::vector<std::string>& log(GameObject& go) { return go.getComponent<ContactLog>()->seen; }

    PhysicsSystem* physics = nullptr;
};

TEST_F(PhysicsComponentTest, TriggerEnterReachesBothObjectsOncePerOverlap) {
    GameObject& a = character("A", Vec3(0, 0, 0));
    GameObject& b = character("B", Vec3(5, 0, 0));
    auto& silent = a.addComponent<ContactLog>();
    silent.setEnabled(false);
    step();
    EXPECT_TRUE(log(a).empty());

    // At 0.8 apart the spheres overlap, since their radii add up to 1. Five steps of standing
    // overlap must still give a single enter event.
    b.transform().setPosition(Vec3(0.8f, 0, 0));
    step(5);
    EXPECT_EQ(log(a), std::vector<std::string>{"trigger:B"});
    EXPECT_EQ(log(b), std::vector<std::string>{"trigger:A"});
    EXPECT_TRUE(silent.seen.empty()) << "disabled behaviours are not told";

    // A full step apart ends the overlap, so the next approach counts as a new start and adds a
    // second entry.
    b.transform().setPosition(Vec3(3, 0, 0));
    step();
    b.transform().setPosition(Vec3(0.5f, 0, 0));
    step();
    EXPECT_EQ(log(a), (std::vector<std::string>{"trigger:B", "trigger:B"}));
}

TEST_F(PhysicsComponentTest, ContactsReachTheHandlersTheObjectHasAtTheTime) {
    GameObject& a = character("A", Vec3(0, 0, 0));
    GameObject& b = character("B", Vec3(5, 0, 0));
    std::vector<std::string> order;
    auto add = [&](const std::string& label) -> OrderedLog& {
        auto& l = a.addComponent<OrderedLog>();
        l.label = label;
        l.out = &order;
        return l;
    };
    // The Walkers have no contact handler and sit between those that do, so the kept handlers are
    // not simply the first components of the object.
    a.addComponent<Walker>();
    add("1");
    OrderedLog& l2 = add("2");
    a.addComponent<Walker>();
    OrderedLog& l3 = add("3");
    add("4");
    // Each call first parts the two objects for a step, because only a new overlap calls the
    // handlers. It returns a copy, so clearing the shared list in the next call does not alter a
    // result already taken.
    auto meet = [&] {
        order.clear();
        b.transform().setPosition(Vec3(5, 0, 0));
        step();
        b.transform().setPosition(Vec3(0.5f, 0, 0));
        step();
        return order;
    };
    using Labels = std::vector<std::string>;
    // More handlers than the kept list holds, then fewer, then a new one: always the object's
    // handlers of the moment, in component order, and never one that is gone.
    EXPECT_EQ(meet(), (Labels{"1", "2", "3", "4"}));
    EXPECT_EQ(log(a), Labels{"trigger:B"});
    // destroy() takes effect at the end of the frame, so a step follows before the next meeting is
    // checked.
    scene().destroy(l2);
    scene().destroy(*a.getComponent<ContactLog>());
    step();
    EXPECT_EQ(meet(), (Labels{"1", "3", "4"}));
    EXPECT_EQ(meet(), (Labels{"1", "3", "4"}));
    scene().destroy(l3);
    step();
    EXPECT_EQ(meet(), (Labels{"1", "4"}));
    // The new handler is added while the objects still overlap. meet() parts them first, so it
    // hears the next start like the others.
    add("5");
    EXPECT_EQ(meet(), (Labels{"1", "4", "5"}));
}

TEST_F(PhysicsComponentTest, ContactsEveryHandlerIgnoresAreDroppedUntilAComponentIsAdded) {
    // Characters with a Gate as their only handler.
    auto gated = [&](const std::string& name, float x, bool quiet) -> Gate& {
        GameObject& go = scene().createObject(name);
        go.transform().setPosition(Vec3(x, 0, 0));
        // The Gate is the object's only handler, so its quiet flag alone decides whether the
        // object ignores contacts.
        Gate& g = go.addComponent<Gate>();
        g.quiet = quiet;
        go.addComponent<Rigidbody>().isKinematic = true;
        go.addComponent<SphereCollider>().setIsTrigger(true);
        return g;
    };
    // The objects stand 10 apart, far beyond the reach of their spheres, so only the moves below
    // make pairs.
    Gate& hub = gated("Hub", 0, false);
    Gate& x = gated("X", 10, true);
    Gate& q1 = gated("Q1", 20, true);
    Gate& q2 = gated("Q2", 30, true);
    Gate& q3 = gated("Q3", 40, true);
    step();
    auto place = [](Gate& g, float x) { g.transform().setPosition(Vec3(x, 0, 0)); };
    // Both ignore: nobody is told. One listens: both are, as always.
    place(q3, 30.5f);
    place(x, 0.5f);
    step();
    EXPECT_EQ(q2.told + q3.told, 0);
    EXPECT_EQ(hub.told, 1);
    EXPECT_EQ(x.told, 1);
    // The hub's handler gives Q1 a handler that listens; Q1 and Q2 meet in the same step, after
    // the hub's contact, and Q1's new handler hears it.
    place(x, 10);
    place(q3, 40);
    step();
    ContactLog* added = nullptr;
    hub.onEnter = [&] {
        // The check for null keeps a later contact of the Hub from adding a second log.
        if (!added) added = &q1.gameObject().addComponent<ContactLog>();
    };
    place(x, 0.5f);
    // Q1 now overlaps Q2, which is still at 30, in the same step as X meets the Hub. Whether Q1
    // ignores contacts must therefore be judged after the Hub's callback, not once for the whole
    // step.
    place(q1, 29.5f);
    step();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->seen, std::vector<std::string>{"trigger:Q2"});
    // The new log makes the pair count as heard, so the quiet Gates of Q1 and Q2 are told once
    // each.
    EXPECT_EQ(q1.told + q2.told, 2) << "the contact is delivered whole";
}

TEST_F(PhysicsComponentTest, StaticCollidersMeetOnlyDrivenOnes) {
    GameObject& house = building("House", Vec3(0, 0, 0), Vec3(4, 10, 4));
    GameObject& shed = building("Shed", Vec3(1, 0, 0), Vec3(4, 3, 4));  // overlaps House: both static
    GameObject& walker = character("Walker", Vec3(10, 0, 0));
    GameObject& solid = scene().createObject("Solid");
    solid.transform().setPosition(Vec3(-10, 0, 0));
    // A Rigidbody that is not kinematic and a collider that is no trigger: against the solid House
    // this gives collision events instead of trigger events.
    solid.addComponent<Rigidbody>();
    solid.addComponent<CapsuleCollider>().setRadius(0.5f);
    solid.addComponent<ContactLog>();
    step();
    EXPECT_TRUE(log(house).empty()) << "two static colliders never meet";

    // With radius 0.5 the walker reaches from 1.8 to 2.8, into House (up to x = 2) and Shed (up to
    // x = 3). Solid reaches x = -1.8, inside House, while Shed starts at x = -1.
    walker.transform().setPosition(Vec3(2.3f, 0, 0));  // into House and Shed
    solid.transform().setPosition(Vec3(-2.3f, 0, 0));  // into House
    step();
    // The lists are compared in order, so these checks also pin the sequence in which contacts are
    // delivered.
    EXPECT_EQ(log(walker), (std::vector<std::string>{"trigger:House", "trigger:Shed"}));
    EXPECT_EQ(log(solid), std::vector<std::string>{"collision:House"});
    EXPECT_EQ(log(house), (std::vector<std::string>{"collision:Solid", "trigger:Walker"}));
    EXPECT_EQ(log(shed), std::vector<std::string>{"trigger:Walker"});
}

TEST_F(PhysicsComponentTest, LayerChangeOfTheObjectRefilters) {
    Physics::ignoreLayerCollision(9, 9);
    EXPECT_TRUE(Physics::getIgnoreLayerCollision(9, 9));
    GameObject& a = character("A", Vec3(0, 0, 0), 9);
    // The spheres overlap from the start at 0.6 apart; only the ignored layer pair keeps them
    // silent.
    GameObject& b = character("B", Vec3(0.6f, 0, 0), 9);
    step(3);
    EXPECT_TRUE(log(a).empty());

    // Nobody moves here. The layer change alone has to make the standing overlap count as a new
    // start, and the body has to take over the new layer.
    b.setLayer(10);  // recruited into another group
    step();
    EXPECT_EQ(log(a), std::vector<std::string>{"trigger:B"});
    EXPECT_EQ(physics->world().state(b.getComponent<SphereCollider>()->body())->layer, 10);
}

// A collider that has sat still for a while is posed again as soon as its transform, its shape
// or a parent of its object changes, whichever it is.
TEST_F(PhysicsComponentTest, CollidersAtRestFollowEveryLaterChange) {
    GameObject& go = character("Walker", Vec3(0, 0, 0));
    auto& sphere = *go.getComponent<SphereCollider>();
    GameObject& carrier = scene().createObject("Carrier");
    GameObject& rider = scene().createObject("Rider", &carrier.transform());
    rider.transform().setLocalPosition(Vec3(0, 0, 2));
    rider.addComponent<Rigidbody>().isKinematic = true;
    auto& riderSphere = rider.addComponent<SphereCollider>();
    riderSphere.setIsTrigger(true);
    auto body = [&](const Collider& c) { return *physics->world().state(c.body()); };
    // These steps let the colliders come to rest before the first change, so that a change missed
    // by the pose pass would show.
    step(3);

    struct Case {
        const char* change;
        std::function<void()> apply;
        const Collider* collider;
        float x, z, radius;
    };
    // The cases build on each other. The centre offset of 1 puts the sphere at 5 + 1 = 6; scale 2
    // makes it 5 + 2 = 7 and the radius 4; a quarter turn points the offset along -z, giving (5,
    // -2). The rider's offset of 2 in z turns to x, so -4 + 2 = -2, and unparenting without
    // keeping the world pose leaves its local (0, 2).
    const std::vector<Case> cases = {
        {"radius", [&] { sphere.setRadius(2); }, &sphere, 0, 0, 2},
        {"centre", [&] { sphere.setCenter(Vec3(1, 0, 0)); }, &sphere, 1, 0, 2},
        {"position", [&] { go.transform().setPosition(Vec3(5, 0, 0)); }, &sphere, 6, 0, 2},
        {"scale", [&] { go.transform().setLocalScale(Vec3(2, 1, 2)); }, &sphere, 7, 0, 4},
        {"rotation", [&] { go.transform().setRotation(math::euler(0, 90, 0)); }, &sphere, 5, -2, 4},
        {"parent moved", [&] { carrier.transform().setPosition(Vec3(-4, 0, 0)); }, &riderSphere, -4, 2, 0.5f},
        {"parent turned", [&] { carrier.transform().setRotation(math::euler(0, 90, 0)); }, &riderSphere, -2, 0, 0.5f},
        {"unparented", [&] { rider.transform().setParent(nullptr, false); }, &riderSphere, 0, 2, 0.5f},
    };
    for (const Case& c : cases) {
        c.apply();
        step(3);  // later steps see no change, the first one must
        const BodyState st = body(*c.collider);
        EXPECT_NEAR(st.x, c.x, 1e-4) << c.change;
        EXPECT_NEAR(st.z, c.z, 1e-4) << c.change;
        EXPECT_NEAR(st.radius, c.radius, 1e-4) << c.change;
    }
}

// The pose pass keeps its own copy of each collider's shape: writes through the setters of a
// collider at rest must reach the body, a changed trigger flag by a new body (so a new overlap
// start, now of the other kind).
TEST_F(PhysicsComponentTest, ShapeAndTriggerChangesAtRestReachTheBody) {
    GameObject& a = character("A", Vec3(0, 0, 0));
    GameObject& b = character("B", Vec3(0.6f, 0, 0));
    GameObject& crate = building("Crate", Vec3(10, 0, 0), Vec3(1));
    crate.addComponent<Rigidbody>().isKinematic = true;
    auto& box = *crate.getComponent<BoxCollider>();
    auto& capsuleObject = scene().createObject("Post");
    capsuleObject.transform().setPosition(Vec3(-10, 0, 0));
    auto& capsule = capsuleObject.addComponent<CapsuleCollider>();
    step(3);
    EXPECT_EQ(log(a), std::vector<std::string>{"trigger:B"});

    // The crate has scale 1, so the box size reaches the body unchanged: x and z become sizeX and
    // sizeZ, and y becomes the height.
    box.setSize(Vec3(3, 2, 5));
    capsule.setRadius(1.5f);
    capsule.setHeight(6);
    // Both flags have to change, because a pair with a single trigger in it still reports trigger
    // events.
    for (GameObject* go : {&a, &b}) go->getComponent<SphereCollider>()->setIsTrigger(false);
    step(3);
    const BodyState boxBody = *physics->world().state(box.body());
    EXPECT_NEAR(boxBody.sizeX, 3, 1e-5);
    EXPECT_NEAR(boxBody.sizeZ, 5, 1e-5);
    EXPECT_NEAR(boxBody.height, 2, 1e-5);
    const BodyState post = *physics->world().state(capsule.body());
    EXPECT_NEAR(post.radius, 1.5f, 1e-5);
    EXPECT_NEAR(post.height, 6, 1e-5);
    EXPECT_FALSE(physics->world().state(a.getComponent<SphereCollider>()->body())->trigger);
    // A and B have not moved since the first entry; the second comes only from the changed flag.
    EXPECT_EQ(log(a), (std::vector<std::string>{"trigger:B", "collision:B"}));
}

TEST_F(PhysicsComponentTest, InactiveObjectsAndDisabledCollidersLeaveTheWorld) {
    GameObject& a = character("A", Vec3(0, 0, 0));
    GameObject& b = character("B", Vec3(0.6f, 0, 0));
    step();
    ASSERT_EQ(log(a).size(), 1u);
    EXPECT_EQ(physics->colliderCount(), 2u);

    // The collider leaves the world inside setActive(), so the count is checked before any step.
    b.setActive(false);
    EXPECT_EQ(physics->colliderCount(), 1u);
    EXPECT_FALSE(b.getComponent<SphereCollider>()->inWorld());
    step();
    b.setActive(true);
    step();
    EXPECT_EQ(log(a).size(), 2u) << "back in the world, the overlap starts again";

    // Here only the component is disabled while its object stays active; that must take it out of
    // the world too.
    a.getComponent<SphereCollider>()->setEnabled(false);
    EXPECT_EQ(physics->colliderCount(), 1u);
    // Both spheres are triggers, which ray casts skip by default. A would be the first hit on this
    // ray from x = -5, so hitting B shows that A is gone.
    Physics::setQueriesHitTriggers(true);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Vec3(-5, 0.2f, 0), Vec3(1, 0, 0), 20, kAllLayers, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "B");

    scene().destroyImmediate(b);
    EXPECT_EQ(physics->colliderCount(), 0u);
    // This step runs with no collider left, although A and B still overlapped at the last one.
    step();
}

TEST_F(PhysicsComponentTest, CallbacksThatDeactivateOrDestroyStopLaterDeliveries) {
    GameObject& hub = character("Hub", Vec3(0, 0, 0));
    GameObject& x = character("X", Vec3(0.7f, 0, 0));
    GameObject& y = character("Y", Vec3(-0.7f, 0, 0));
    int toldOthers = 0;
    for (GameObject* g : {&x, &y}) g->getComponent<ContactLog>()->onEnter = [&](Component&) { ++toldOthers; };
    const Ref<GameObject> xRef(&x);
    // While layer 0 ignores itself, the overlaps already in place stay silent. Once it is allowed
    // again, both contacts of the Hub start in the same step, which the test needs. X and Y are
    // 1.4 apart and never meet.
    Physics::ignoreLayerCollision(0, 0);
    step();
    Physics::ignoreLayerCollision(0, 0, false);
    // Whoever Hub meets first is destroyed (at the end of the frame) and the other deactivated.
    hub.getComponent<ContactLog>()->onEnter = [&](Component& other) {
        GameObject& first = other.gameObject();
        GameObject& second = &first == &x ? y : x;
        scene().destroy(first);
        second.setActive(false);
    };
    step();
    EXPECT_EQ(log(hub).size(), 1u);
    EXPECT_EQ(toldOthers, 0) << "one was destroyed by the callback of its own event, the other deactivated";
    EXPECT_FALSE(xRef) << "gone at the end of the frame";
    // Only the Hub's collider is left: one partner was destroyed and the other is inactive.
    EXPECT_EQ(physics->colliderCount(), 1u);
}

TEST_F(PhysicsComponentTest, RaycastSeesBuildingsAsShapedByTheirTransforms) {
    // Camera 30 up, looking down at 34 degrees along +z over two buildings and a ground slab.
    GameObject& nearB = building("Near", Vec3(0, 0, 19), Vec3(4, 10, 6));
    GameObject& farB = building("Far", Vec3(0, 0, 29), Vec3(4, 10, 6), 0, 90);
    building("Ground", Vec3(0, -1, 0), Vec3(500, 1, 500), 8);
    // The scaled sphere has radius 0.5 * 30 = 15 and lies across the ray in front of Near, so it
    // would be the first hit if triggers counted.
    GameObject& crowd = character("Crowd", Vec3(0, 0, 12));
    crowd.transform().setLocalScale(Vec3(30, 30, 30));
    step();
    const float pitch = 34 * kDeg2Rad;
    const Vec3 eye(0, 30, -10), look(0, -std::sin(pitch), std::cos(pitch));
    // All layer bits are set except bit 8, the layer of the ground slab.
    const uint32_t notGround = ~(1u << 8);

    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(eye, look, Physics::kInfinity, notGround, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Near") << "triggers are ignored by default";
    EXPECT_EQ(hit.transform(), &nearB.transform());
    // At Near's front face, z = 16, the ray is still at about y = 12.5, above the building, so it
    // comes down on the roof at y = 10.
    EXPECT_NEAR(hit.point.y, 10, 1e-3f);

    nearB.setActive(false);
    ASSERT_TRUE(Physics::raycast(eye, look, Physics::kInfinity, notGround, hit));
    EXPECT_EQ(hit.collider.get(), farB.getComponent<BoxCollider>());
    // Far is turned a quarter: 6 wide along x, 4 deep along z, so its front face is at z = 27.
    EXPECT_NEAR(hit.point.z, 27, 1e-3f);

    farB.setActive(false);
    ASSERT_TRUE(Physics::raycast(eye, look, Physics::kInfinity, kAllLayers, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Ground");
    // With both buildings inactive and the ground masked out, the same ray must find nothing.
    EXPECT_FALSE(Physics::raycast(eye, look, Physics::kInfinity, notGround));
}

TEST_F(PhysicsComponentTest, CharacterControllerSlidesAndIgnoresItsOwnColliders) {
    building("Wall", Vec3(0, 0, 5), Vec3(40, 5, 1));  // face at z = 4.5
    GameObject& player = character("Player", Vec3(0, 0, 3));
    // The player now has two colliders of its own, the trigger sphere of radius 0.5 and this
    // controller of radius 0.4.
    auto& cc = player.addComponent<CharacterController>();
    cc.setRadius(0.4f);
    cc.setHeight(1.8f);
    cc.setCenter(Vec3(0, 0.9f, 0));
    step();
    EXPECT_TRUE(log(player).empty()) << "the player's own trigger and controller never meet";

    uint32_t flags = 0;
    // Ten moves ask for 3 in each direction. The x part is kept in full, while z stops at the wall
    // face less the controller's radius, 4.5 - 0.4 = 4.1.
    for (int i = 0; i < 10; ++i) flags = cc.move(Vec3(0.3f, 0, 0.3f));
    EXPECT_TRUE(flags & kCollidedSides);
    const Vec3 p = player.transform().position();
    EXPECT_NEAR(p.x, 3, 1e-3f);
    EXPECT_NEAR(p.z, 4.5f - 0.4f, 0.01f);
    EXPECT_LE(p.z, 4.1f);
    EXPECT_NEAR(p.y, 0, 1e-5f);
    step();
    // The controller rests against the wall and reports a collision. The trigger sphere is 0.1
    // wider, reaches to about 4.6 and reports the same wall as a trigger contact.
    EXPECT_EQ(log(player), (std::vector<std::string>{"collision:Wall", "trigger:Wall"}));

    // An inactive player has no place in the world to move in: the call reports no collision, logs
    // the reason and leaves the transform alone.
    player.setActive(false);
    EXPECT_EQ(cc.move(Vec3(1, 0, 0)), kCollidedNone);
    EXPECT_TRUE(Debug::contains(
        "CharacterController.move: \"Player\" is not in a running physics world (inactive, disabled, or no "
        "PhysicsSystem)"));
    EXPECT_NEAR(player.transform().position().x, 3, 1e-3f);
}

TEST_F(PhysicsComponentTest, ScaleFollowsTheTransformWithoutRestartingOverlaps) {
    GameObject& leader = character("Leader", Vec3(0, 0, 0));
    GameObject& scan = scene().createObject("Scan", &leader.transform());
    // The scan volume has no Rigidbody of its own and belongs to its parent's. That makes it
    // driven and keeps it from meeting the leader's sphere.
    scan.addComponent<SphereCollider>().setIsTrigger(true);
    scan.addComponent<ContactLog>();
    GameObject& follower = character("Follower", Vec3(3, 0, 0));
    step();
    EXPECT_TRUE(log(scan).empty()) << "the scan volume is one body with its leader's Rigidbody";

    // The scaled radius is 3, and the follower's sphere begins at x = 3 - 0.5 = 2.5, so they now
    // overlap though neither object moved.
    scan.transform().setLocalScale(Vec3(6, 1, 6));  // radius 0.5 * 6 reaches the follower
    step();
    EXPECT_EQ(log(scan), std::vector<std::string>{"trigger:Follower"});
    // Each scale changes the shape of the same body. If the body were made anew, every step would
    // log the follower again.
    for (float s : {7.0f, 8.0f, 9.0f}) {
        scan.transform().setLocalScale(Vec3(s, 1, s));
        step();
    }
    EXPECT_EQ(log(scan).size(), 1u) << "growing around a body already inside is not a new start";
    EXPECT_EQ(log(follower), std::vector<std::string>{"trigger:Scan"});
}

TEST_F(PhysicsComponentTest, RigidbodyTurnsStaticCollidersIntoDrivenOnes) {
    building("Zone", Vec3(0, 0, 0), Vec3(4, 4, 4)).getComponent<BoxCollider>()->setIsTrigger(true);
    GameObject& crate = scene().createObject("Crate");
    // The crate overlaps the zone, which spans x from -2 to 2, from the first step on, but two
    // static colliders report nothing.
    crate.transform().setPosition(Vec3(1, 0, 0));
    crate.addComponent<BoxCollider>();
    crate.addComponent<ContactLog>();
    step();
    EXPECT_TRUE(log(crate).empty());

    // Adding the Rigidbody makes the collider driven, so the standing overlap now starts without
    // any movement.
    auto& rb = crate.addComponent<Rigidbody>();
    step();
    EXPECT_EQ(log(crate), std::vector<std::string>{"trigger:Zone"});
    EXPECT_EQ(physics->world().state(crate.getComponent<BoxCollider>()->body())->motion, BodyMotion::Dynamic);
    // Disabling the Rigidbody makes the body static again at once; no step comes between this line
    // and the check.
    rb.setEnabled(false);
    EXPECT_EQ(physics->world().state(crate.getComponent<BoxCollider>()->body())->motion, BodyMotion::Static);
}

TEST_F(PhysicsComponentTest, TemplatesStayOutAndClonesJoin) {
    GameObject& tpl = scene().createTemplate("Follower");
    tpl.addComponent<Rigidbody>();
    tpl.addComponent<SphereCollider>().setIsTrigger(true);
    // The template has the same components as its clones, but its collider must never enter the
    // world.
    EXPECT_EQ(physics->colliderCount(), 0u);
    GameObject& one = scene().instantiate(tpl, Vec3(0, 0, 0), math::identity());
    GameObject& two = scene().instantiate(tpl, Vec3(0.5f, 0, 0), math::identity());
    EXPECT_EQ(physics->colliderCount(), 2u);
    // Each clone needs a body of its own; a handle copied from the template or shared by the two
    // would make them move as one.
    EXPECT_FALSE(one.getComponent<SphereCollider>()->body() == two.getComponent<SphereCollider>()->body());
    EXPECT_FALSE(tpl.getComponent<SphereCollider>()->inWorld());
}

TEST_F(PhysicsComponentTest, SceneLoadKeepsOnlyPersistentColliders) {
    GameObject& keeper = character("Keeper", Vec3(0, 0, 0));
    scene().dontDestroyOnLoad(keeper);
    character("Passer", Vec3(10, 0, 0));
    step();
    // The builder adds nothing, so what remains after the load can only come from the object
    // marked to survive it.
    engine().registerSceneBuilder("Next", [](Scene&, std::string&) { return true; });
    std::string error;
    ASSERT_TRUE(engine().loadSceneNow("Next", error)) << error;
    EXPECT_EQ(physics->colliderCount(), 1u);
    EXPECT_TRUE(keeper.getComponent<SphereCollider>()->inWorld());

    // The keeper must also still work after the load: a new object placed 0.5 away meets it.
    GameObject& newcomer = character("Newcomer", Vec3(0.5f, 0, 0));
    step();
    EXPECT_EQ(log(newcomer), std::vector<std::string>{"trigger:Keeper"});
}

TEST_F(PhysicsComponentTest, SceneFilesSetCollidersAndTheLayerMatrix) {
    // The scene data names its components by type, so the types are registered before the build.
    registerPhysicsComponents();
    const Json data = Json::parse(R"({
      "objects": [
        {"name": "Settings", "components": [
          {"type": "PhysicsSettings", "ignoreLayerCollisions": [[9, 9], [0, 21]]}]},
        {"name": "Building", "position": [0, 0, 10], "components": [
          {"type": "BoxCollider", "center": [0, 9, 0], "size": [18, 18, 18]}]},
        {"name": "Follower", "layer": 9, "position": [0, 0, 0], "components": [
          {"type": "Rigidbody", "isKinematic": true},
          {"type": "SphereCollider", "isTrigger": true, "radius": 0.45, "center": [0, 0.9, 0]}]},
        {"name": "Player", "position": [5, 0, -20], "components": [
          {"type": "CharacterController", "radius": 0.4, "height": 1.8}]}
      ]})");
    std::string error;
    ASSERT_TRUE(SceneLoader::build(scene(), data, error)) << error;
    EXPECT_TRUE(Physics::getIgnoreLayerCollision(9, 9));
    // The file lists this pair as 0 and 21; asking the other way round checks that the matrix is
    // symmetric.
    EXPECT_TRUE(Physics::getIgnoreLayerCollision(21, 0));
    EXPECT_FALSE(Physics::getIgnoreLayerCollision(9, 10));
    // Building, Follower and Player bring one collider each; the Settings object has none.
    EXPECT_EQ(physics->colliderCount(), 3u);

    auto* follower = scene().find("Follower")->getComponent<SphereCollider>();
    const BodyState s = *physics->world().state(follower->body());
    EXPECT_TRUE(s.trigger);
    EXPECT_FLOAT_EQ(s.radius, 0.45f);
    // The sphere's centre is at 0.9 and its radius is 0.45, so its lowest point is at 0.45.
    EXPECT_NEAR(s.baseY, 0.45f, 1e-5f);
    // A kinematic Rigidbody still gives Dynamic motion; having an enabled Rigidbody is what sets a
    // body apart from a static one.
    EXPECT_EQ(s.motion, BodyMotion::Dynamic);
    auto* player = scene().find("Player")->getComponent<CharacterController>();
    // The building is 18 deep around z = 10, so its near face is at z = 1. A move of 40 from z =
    // -20 would end at z = 20, beyond that face.
    player->move(Vec3(-5, 0, 40));
    EXPECT_NEAR(scene().find("Player")->transform().position().z, 1 - 0.4f, 0.01f) << "stopped by the building";

    // Layer 40 is outside the range of 0 to 31, so the build must fail and name the entry by its
    // index, counted from 0.
    const Json bad = Json::parse(R"({"objects": [{"name": "S", "components": [
        {"type": "PhysicsSettings", "ignoreLayerCollisions": [[9, 40]]}]}]})");
    EXPECT_FALSE(SceneLoader::build(scene(), bad, error));
    EXPECT_NE(error.find("\"ignoreLayerCollisions\" entry 0 must be a pair of layers from 0 to 31"), std::string::npos)
        << error;
}

TEST(PhysicsFacade, WithoutASystemQueriesFindNothingAndSayWhy) {
    // This test has no fixture. The reset removes any engine state, and with it a physics system,
    // that an earlier test may have left.
    Engine::reset();
    Debug::setStderr(false);
    EXPECT_FALSE(Physics::raycast(Vec3(0), Vec3(0, 0, 1)));
    EXPECT_TRUE(Debug::contains(
        "Physics.raycast: no physics system is running (add a PhysicsSystem to the engine)"));
    // The setting is global, so it is put back for the tests that follow.
    Debug::setStderr(true);
}

}  // namespace
