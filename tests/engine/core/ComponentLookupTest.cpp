// Component look-ups by type: base classes, interfaces beside Component, more dynamic types
// than the look-up remembers, and look-ups from several threads at once.

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "tests/support/EngineFixture.h"

using namespace engine::core;

namespace {

class Base : public Behaviour {};
class Mid : public BehaviourOf<Mid, Base> {};
class Leaf : public BehaviourOf<Leaf, Mid> {};
// Not a Component at all, yet it can be looked up. The virtual destructor makes it polymorphic,
// which a dynamic_cast from a component to it relies on.
class Hearing {
public:
    virtual ~Hearing() = default;
    int heard = 0;
};
class Ear : public BehaviourOf<Ear>, public Hearing {};
class Plain : public ComponentOf<Plain> {};
// No test adds this one, so looking it up must give null, also when the answer is remembered.
class Absent : public BehaviourOf<Absent> {};

// Each N makes a separate dynamic type, a cheap way to get many of them.
template <int N>
class Kind : public BehaviourOf<Kind<N>> {};

using ComponentLookupTest = testsupport::EngineTest;

TEST_F(ComponentLookupTest, FindsTheFirstComponentOfEachTypeOrBase) {
    GameObject& a = scene().createObject("a");
    Plain& plain = a.addComponent<Plain>();
    Leaf& leaf = a.addComponent<Leaf>();
    Ear& ear = a.addComponent<Ear>();
    GameObject& b = scene().createObject("b");  // the same types in another order
    Ear& ear2 = b.addComponent<Ear>();
    Mid& mid2 = b.addComponent<Mid>();

    for (int round = 0; round < 2; ++round) {  // the second round reads what the first learnt
        // The transform is there before any added component, so it is the first match for
        // Component.
        EXPECT_EQ(a.getComponent<Component>(), &a.transform());
        EXPECT_EQ(a.getComponent<Transform>(), &a.transform());
        EXPECT_EQ(a.getComponent<Plain>(), &plain);
        // Plain was added earlier but is no Behaviour, so the look-up passes over it to the Leaf.
        EXPECT_EQ(a.getComponent<Behaviour>(), &leaf);
        EXPECT_EQ(a.getComponent<Base>(), &leaf);
        EXPECT_EQ(a.getComponent<Mid>(), &leaf);
        EXPECT_EQ(a.getComponent<Leaf>(), &leaf);
        EXPECT_EQ(a.getComponent<Ear>(), &ear);
        // Hearing is the second base of Ear, so its address may differ from the Ear's own; the
        // look-up must return the adjusted pointer.
        EXPECT_EQ(a.getComponent<Hearing>(), static_cast<Hearing*>(&ear));
        EXPECT_EQ(a.getComponent<Absent>(), nullptr);
        EXPECT_EQ(b.getComponent<Behaviour>(), &ear2);
        // The Ear comes first on this object but doesn't derive from Base, so the answer differs
        // from the one for Behaviour.
        EXPECT_EQ(b.getComponent<Base>(), &mid2);
        EXPECT_EQ(b.getComponent<Leaf>(), nullptr);  // a Mid is no Leaf
        EXPECT_EQ(b.getComponent<Hearing>(), static_cast<Hearing*>(&ear2));
        std::vector<Base*> bases;
        a.getComponents(bases);
        // The second call adds to the vector and keeps what the first one found, which is why both
        // objects' matches are expected.
        b.getComponents(bases);
        EXPECT_EQ(bases, (std::vector<Base*>{&leaf, &mid2}));
    }
}

// The comma fold runs from left to right, so Kind<0> is added first and Kind<79> last; the front
// and back checks below depend on it.
template <int... N>
void addKinds(GameObject& go, std::integer_sequence<int, N...>) {
    (go.addComponent<Kind<N>>(), ...);
}

TEST_F(ComponentLookupTest, ManyTypesAndManyThreadsGiveTheSameAnswers) {
    GameObject& go = scene().createObject("many");
    addKinds(go, std::make_integer_sequence<int, 80>{});  // more dynamic types than remembered
    auto check = [&go](int& wrong) {
        for (int round = 0; round < 20; ++round) {
            std::vector<Behaviour*> all;
            go.getComponents(all);
            // The object's transform is a Component but no Behaviour, so exactly the 80 added
            // kinds are expected.
            if (all.size() != 80) ++wrong;
            if (go.getComponent<Kind<79>>() != static_cast<Behaviour*>(all.back())) ++wrong;
            if (go.getComponent<Kind<0>>() != static_cast<Behaviour*>(all.front())) ++wrong;
            if (go.getComponent<Absent>() != nullptr) ++wrong;
        }
    };
    // One counter per thread, so the threads share no written data of the test's own. The vector
    // has its full size before the references are taken and isn't resized afterwards.
    std::vector<int> wrong(6, 0);
    std::vector<std::thread> threads;
    // std::thread copies its arguments, so std::ref is needed for the counts to reach this vector.
    for (int& w : wrong) threads.emplace_back(check, std::ref(w));
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(6, 0));
}

}  // namespace
