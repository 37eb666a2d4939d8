// The animation state driver (one trigger per change of state) and the join burst.

#include "engine/render/Animator.h"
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
        driver->currentAnimState = 2;
        step();
    }
    EXPECT_EQ(fired("run"), 1);

    driver->currentAnimState = 1;
    step();
    EXPECT_EQ(fired("walk"), 1);

    driver->currentAnimState = 5;  // no such state
    step();
    EXPECT_EQ(fired("idle") + fired("walk") + fired("run"), 2);

    driver->currentAnimState = 0;
    step();
    EXPECT_EQ(fired("idle"), 1);

    // A change undone before the next physics step is never seen.
    driver->currentAnimState = 2;
    driver->currentAnimState = 0;
    step();
    EXPECT_EQ(fired("run"), 1);
    EXPECT_EQ(fired("idle"), 1);
}

TEST_F(AnimationTest, WithoutAnAnimatorStateChangesAreIgnored) {
    GX_AnimationController& bare = scene().createObject("Bare").addComponent<GX_AnimationController>();
    for (int s : {2, 1, 5, 0}) {
        bare.currentAnimState = s;
        step();
        bare.AnimUpdate();
    }
    EXPECT_EQ(bare.currentAnimState, 0);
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
            if (go) go->getComponent<GX_AnimationController>()->currentAnimState = state;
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

}  // namespace
}  // namespace crowdtest
