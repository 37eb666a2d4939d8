/*
 * Checks that cloning a template yields a live, independent object tree. Part counts its callbacks
 * and holds references of several kinds, so a test can compare the clone's copy with the
 * template's. Templates are built with the same calls as scene objects, their children being
 * created under the template's transform. Instantiating then copies values, tag, layer and
 * children, and wakes the active parts before it returns.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "tests/support/EngineFixture.h"

using namespace engine::core;

namespace {

class Part : public BehaviourOf<Part> {
public:
    int value = 0;
    int awakes = 0;
    int enables = 0;
    Ref<Part> sibling;           // points inside the template: redirected to the clone
    Ref<GameObject> outside;     // points outside: kept
    // References inside a container follow the same rule as single ones, each element judged by
    // its own target.
    std::vector<Ref<Transform>> list;
    void awake() override { ++awakes; }
    void onEnable() override { ++enables; }
};

using InstantiateTest = testsupport::EngineTest;

TEST_F(InstantiateTest, DeepCloneWakesBeforeReturningAndRedirectsInnerReferences) {
    GameObject& world = scene().createObject("world");
    GameObject& tpl = scene().createTemplate("Follower");
    tpl.setTag("Followers");
    tpl.setLayer(5);
    GameObject& child = scene().createObject("Crown", &tpl.transform());
    Part& root = tpl.addComponent<Part>();
    Part& inner = child.addComponent<Part>();
    root.value = 7;
    root.sibling = &inner;
    root.outside = &world;
    // One element points inside the template and one outside, so a single list shows both
    // outcomes.
    root.list = {Ref<Transform>(&child.transform()), Ref<Transform>(&world.transform())};
    EXPECT_EQ(root.awakes, 0);  // templates never wake

    GameObject& clone = scene().instantiate(tpl, Vec3(1, 0, 2), math::identity());
    Part* cp = clone.getComponent<Part>();
    ASSERT_NE(cp, nullptr);
    // No frame has run yet, so the callbacks must have come from instantiate itself.
    EXPECT_EQ(cp->awakes, 1);
    EXPECT_EQ(cp->enables, 1);
    EXPECT_EQ(cp->value, 7);
    EXPECT_EQ(clone.tag(), "Followers");
    EXPECT_EQ(clone.layer(), 5);
    EXPECT_EQ(clone.transform().position(), Vec3(1, 0, 2));
    ASSERT_EQ(clone.transform().childCount(), 1u);
    GameObject& cchild = clone.transform().child(0)->gameObject();
    EXPECT_EQ(cchild.name(), "Crown");
    EXPECT_EQ(cp->sibling.get(), cchild.getComponent<Part>());
    EXPECT_EQ(cp->sibling->awakes, 1);
    EXPECT_EQ(cp->outside.get(), &world);
    EXPECT_EQ(cp->list[0].get(), &cchild.transform());
    EXPECT_EQ(cp->list[1].get(), &world.transform());
    // The template is untouched and still hidden from lookups.
    EXPECT_EQ(root.sibling.get(), &inner);
    // Four Parts exist, two in the template and two in the clone, and only the clone's are found.
    EXPECT_EQ(scene().findObjectsOfType<Part>().size(), 2u);
}

// Tags are shared texts: one copy per value, kept valid however the text was given, and a
// retag of one object leaves the others alone.
TEST_F(InstantiateTest, ClonesShareTheirTemplatesTagText) {
    GameObject& tpl = scene().createTemplate("Follower");
    tpl.setTag(std::string("Foll") + "owers");  // from a temporary
    GameObject& a = scene().instantiate(tpl);
    GameObject& b = scene().instantiate(tpl);
    // Compares addresses, not characters: equal tags must be the same stored string.
    EXPECT_EQ(&a.tag(), &b.tag());
    EXPECT_EQ(&a.tag(), &sharedText("Followers"));
    EXPECT_EQ(scene().createObject("plain").tag(), "Untagged");
    b.setTag("Leader");
    EXPECT_EQ(a.tag(), "Followers");
    EXPECT_EQ(b.tag(), "Leader");
    EXPECT_TRUE(a.tagContains("llow"));
}

TEST_F(InstantiateTest, InactiveTemplateChildStaysInactiveInTheClone) {
    GameObject& tpl = scene().createTemplate("t");
    GameObject& c = scene().createObject("c", &tpl.transform());
    Part& p = c.addComponent<Part>();
    // The child's own active flag is what gets cloned, so its awake waits until the clone's child
    // is switched on, and the template's Part stays unwoken even then.
    c.setActive(false);
    GameObject& clone = scene().instantiate(tpl);
    GameObject& cc = clone.transform().child(0)->gameObject();
    EXPECT_FALSE(cc.activeInHierarchy());
    EXPECT_EQ(cc.getComponent<Part>()->awakes, 0);
    cc.setActive(true);
    EXPECT_EQ(cc.getComponent<Part>()->awakes, 1);
    EXPECT_EQ(p.awakes, 0);
}

}  // namespace
