// The animation state driver (one trigger per change of state) and the join burst.

#include "engine/render/Animator.h"
#include "engine/render/ParticleSimulation.h"
#include "engine/render/ParticleSystem.h"
#include "game/crowd/GX_ParticleController.h"
#include "tests/game/crowd/CrowdFixture.h"

using namespace game;

namespace crowdtest {
namespace {

using engine::render::Animator;

class AnimationTest : public CrowdTest {
protected:
    void SetUp() override {
        CrowdTest::SetUp();
        GameObject& go = scene().createObject("Character");
        animator = &go.addComponent<Animator>();
        animator->setApplyRootMotion(true);
        driver = &go.addComponent<GX_AnimationController>();
        driver->thisAnimator = animator;
    }
    // One frame of 0.02 s: exactly one physics step.
    void step() { frames(1, 0.02); }
    int fired(const char* name) const { return animator->triggerCount(name); }

    Animator* animator = nullptr;
    GX_AnimationController* driver = nullptr;
};

TEST_F(AnimationTest, FiresOneTriggerPerChangeOfState) {
    step();
    EXPECT_FALSE(animator->applyRootMotion());  // characters are moved by their agent only
    EXPECT_EQ(fired("idle"), 0);                // still idle: nothing to fire

    for (int i = 0; i < 3; ++i) {
        driver->setCurrentAnimState(2);
        step();
    }
    EXPECT_EQ(fired("run"), 1);

    driver->setCurrentAnimState(1);
    step();
    EXPECT_EQ(fired("walk"), 1);

    driver->setCurrentAnimState(5);  // no such state
    step();
    EXPECT_EQ(fired("idle") + fired("walk") + fired("run"), 2);

    driver->setCurrentAnimState(0);
    step();
    EXPECT_EQ(fired("idle"), 1);

    // A change undone before the next physics step is never seen.
    driver->setCurrentAnimState(2);
    driver->setCurrentAnimState(0);
    step();
    EXPECT_EQ(fired("run"), 1);
    EXPECT_EQ(fired("idle"), 1);
}

TEST_F(AnimationTest, WithoutAnAnimatorStateChangesAreIgnored) {
    GX_AnimationController& bare = scene().createObject("Bare").addComponent<GX_AnimationController>();
    for (int s : {2, 1, 5, 0}) {
        bare.setCurrentAnimState(s);
        step();
        bare.AnimUpdate();
    }
    EXPECT_EQ(bare.currentAnimState(), 0);
}

// All controllers are stepped by one pass over a list: characters that are disabled,
// destroyed or made afterwards, and copies of a template, are stepped exactly while enabled.
TEST_F(AnimationTest, ThePassStepsExactlyTheEnabledControllers) {
    GameObject& tpl = scene().createTemplate("Template");
    tpl.addComponent<Animator>();
    tpl.addComponent<GX_AnimationController>();
    std::vector<GameObject*> characters;
    for (int i = 0; i < 4; ++i) {
        GameObject& go = scene().instantiate(tpl);
        go.getComponent<GX_AnimationController>()->thisAnimator = go.getComponent<Animator>();
        characters.push_back(&go);
    }
    auto runs = [&](GameObject& go) { return go.getComponent<Animator>()->triggerCount("run"); };
    auto setAll = [&](int state) {
        for (GameObject* go : characters)
            if (go) go->getComponent<GX_AnimationController>()->setCurrentAnimState(state);
    };
    step();  // the copies start

    characters[1]->setActive(false);
    scene().destroy(*characters[2]);
    step();  // the destruction happens at the end of this frame
    characters[2] = nullptr;
    setAll(2);
    step();
    EXPECT_EQ(runs(*characters[0]), 1);
    EXPECT_EQ(runs(*characters[1]), 0);  // inactive: its change waits
    EXPECT_EQ(runs(*characters[3]), 1);

    characters[1]->setActive(true);
    step();
    EXPECT_EQ(runs(*characters[1]), 1);  // back in the pass, the pending change fires
    EXPECT_EQ(runs(*characters[0]), 1);  // no second trigger for the same state

    // A change on a character destroyed before the step, and one on a character made after
    // it, in the same step: only the living one fires, walking before the newer one runs.
    setAll(1);
    scene().destroyImmediate(*characters[0]);
    characters[0] = nullptr;
    GameObject& late = scene().instantiate(tpl);
    late.getComponent<GX_AnimationController>()->thisAnimator = late.getComponent<Animator>();
    step();  // the copy starts
    late.getComponent<GX_AnimationController>()->setCurrentAnimState(2);
    step();
    EXPECT_EQ(characters[3]->getComponent<Animator>()->triggerCount("walk"), 1);
    EXPECT_EQ(runs(late), 1);
}

TEST_F(CrowdTest, TheBurstTakesTheColourOnAllThreeSystemsAndPlaysOnWallTime) {
    GameObject& root = scene().createObject("Burst");
    auto& main = root.addComponent<engine::render::ParticleSystem>();
    auto& ember = scene().createObject("Ember", &root.transform()).addComponent<engine::render::ParticleSystem>();
    auto& smoke = scene().createObject("Smoke", &root.transform()).addComponent<engine::render::ParticleSystem>();
    for (auto* p : {&main, &ember, &smoke}) p->stop(false, true);
    auto& burst = root.addComponent<GX_ParticleController>();
    burst.particle = &main;
    burst.ember = &ember;
    burst.smoke = &smoke;

    const Color teal{0, 0.5f, 0.5f, 0.75f};
    burst.PlayParticle(teal);
    for (auto* p : {&main, &ember, &smoke}) {
        EXPECT_EQ(p->main().startColor, teal);
        EXPECT_TRUE(p->main().useUnscaledTime);
        EXPECT_TRUE(p->isPlaying());  // the children play with the main system
    }

    // Missing systems are skipped.
    burst.ember = nullptr;
    burst.smoke = nullptr;
    burst.PlayParticle(Color{1, 1, 0, 1});
    EXPECT_EQ(main.main().startColor, (Color{1, 1, 0, 1}));
    EXPECT_EQ(ember.main().startColor, teal);
}

// Followers share copies of one burst template: a copy plays where the follower stands and is
// used again only once all its systems are done.
TEST_F(CrowdTest, BurstsPlayFromSharedCopiesOfTheTemplate) {
    using engine::render::ParticleSimulation;
    using engine::render::ParticleSystem;
    GameObject& tpl = scene().createTemplate("Burst");
    tpl.transform().setLocalPosition(Vec3(0, 1, 0));
    ParticleSystem& main = tpl.addComponent<ParticleSystem>();
    ParticleSystem& ember = scene().createObject("Ember", &tpl.transform()).addComponent<ParticleSystem>();
    for (ParticleSystem* s : {&main, &ember}) {
        s->main().playOnAwake = false;
        s->main().duration = 0.2f;
    }
    main.main().startLifetime = 0.3f;
    ember.main().startLifetime = 0.5f;

    auto makeController = [&](Vec3 at, float yawDegrees) -> GX_ParticleController& {
        GameObject& go = scene().createObject("Follower");
        go.transform().setPosition(at);
        go.transform().setRotation(engine::core::math::euler(0, yawDegrees, 0));
        auto& c = go.addComponent<GX_ParticleController>();
        c.burst = &tpl;
        return c;
    };
    GX_ParticleController& a = makeController(Vec3(5, 0, 2), 90);
    GX_ParticleController& b = makeController(Vec3(-3, 0, 0), 0);
    const size_t objectsBefore = scene().objectCount();
    // The systems of the copy standing at `at`, main one first.
    auto copyAt = [&](Vec3 at) {
        std::vector<ParticleSystem*> out;
        for (const auto& go : scene().objects()) {
            if (!go->isTemplate() && !go->transform().parent() && go->getComponent<ParticleSystem>() &&
                glm::distance(go->transform().position(), at) < 1e-4f)
                go->getComponentsInChildren(out);
        }
        return out;
    };
    auto advance = [](int n) {
        for (int i = 0; i < n; ++i) ParticleSimulation::advance(1.0f / 30, 1.0f / 30);
    };

    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};
    a.PlayParticle(red);
    std::vector<ParticleSystem*> first = copyAt(a.transform().transformPoint(Vec3(0, 1, 0)));
    ASSERT_EQ(first.size(), 2u);
    for (ParticleSystem* s : first) {
        EXPECT_TRUE(s->isPlaying());
        EXPECT_EQ(s->main().startColor, red);
        EXPECT_TRUE(s->main().useUnscaledTime);
    }
    EXPECT_EQ(first[0]->transform().rotation(), a.transform().rotation());
    EXPECT_EQ(main.main().startColor, Color{});  // the template itself is left alone
    // Placed with its world pose ready, so its child emits in the parallel step too.
    for (ParticleSystem* s : first) EXPECT_TRUE(s->simulatesAlone());

    // The first copy is still out: the second follower gets a copy of its own.
    b.PlayParticle(blue);
    std::vector<ParticleSystem*> second = copyAt(b.transform().transformPoint(Vec3(0, 1, 0)));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(GX_ParticleController::PooledCopies(tpl), 2u);
    EXPECT_EQ(first[0]->main().startColor, red);

    // The main system is done before its child; the copy waits for both.
    advance(12);
    ASSERT_FALSE(first[0]->isPlaying());
    ASSERT_TRUE(first[1]->isPlaying());
    b.PlayParticle(green);
    EXPECT_EQ(GX_ParticleController::PooledCopies(tpl), 3u);

    // Once every system of the oldest copy is done, it plays again where it is asked to.
    advance(30);
    a.transform().setPosition(Vec3(20, 0, 20));
    a.PlayParticle(green);
    EXPECT_EQ(GX_ParticleController::PooledCopies(tpl), 3u);
    EXPECT_EQ(copyAt(Vec3(20, 1, 20)), first);
    for (ParticleSystem* s : first) EXPECT_TRUE(s->simulatesAlone());
    EXPECT_EQ(first[0]->main().startColor, green);
    EXPECT_TRUE(first[0]->isPlaying() && first[1]->isPlaying());
    EXPECT_EQ(scene().objectCount(), objectsBefore + 3 * 2);

    // A copy destroyed by someone else is dropped from the pool; the next idle one plays.
    advance(60);
    scene().destroyImmediate(second[0]->gameObject());
    a.PlayParticle(red);
    EXPECT_EQ(GX_ParticleController::PooledCopies(tpl), 2u);
    EXPECT_EQ(scene().objectCount(), objectsBefore + 2 * 2);
}

}  // namespace
}  // namespace crowdtest
