// Crowd components set up from scene data, as the game's scene files do.

#include "engine/core/SceneLoader.h"
#include "engine/ecs/EcsWorld.h"
#include "engine/nav/NavModule.h"
#include "engine/render/Animator.h"
#include "engine/render/RenderComponents.h"
#include "game/crowd/CrowdComponents.h"
#include "game/crowd/FollowAgent.h"
#include "game/crowd/GX_FollowAgentAuthoring.h"
#include "game/crowd/GX_Leader.h"
#include "game/crowd/GX_ParticleController.h"
#include "game/crowd/GX_TriggerSearch.h"
#include "tests/game/crowd/CrowdFixture.h"

using namespace game;

namespace crowdtest {
namespace {

using engine::core::Json;
using engine::core::SceneLoader;

// Registers the render, navigation and crowd components before each test, since the scene data
// names its components by type and the loader has to know those names.
class SceneFileTest : public CrowdTest {
protected:
    void SetUp() override {
        CrowdTest::SetUp();
        engine::render::registerRenderComponents();
        engine::nav::registerNavComponents();
        registerCrowdComponents();
    }
};

const char* kScene = R"({
  "templates": [
    {"name": "Follower", "id": "follower", "tag": "Followers", "components": [
        {"type": "Animator"},
        {"type": "GX_AnimationController", "thisAnimator": "#follower"},
        {"type": "GX_ParticleController", "particle": "#burst", "ember": "#ember", "smoke": "#smoke"},
        {"type": "GX_Follower", "thisAnimator": "#follower", "particle": "#follower", "walkingSpeed": 3, "walkingAccel": 6},
        {"type": "GX_FollowAgentAuthoring"}],
     "children": [
        {"name": "Burst", "id": "burst", "components": [{"type": "ParticleSystem", "playOnAwake": false}],
         "children": [
            {"name": "Ember", "id": "ember", "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
            {"name": "Smoke", "id": "smoke", "components": [{"type": "ParticleSystem", "playOnAwake": false}]}]}]},
    {"name": "Leader", "id": "leader", "tag": "Leaders", "components": [
        {"type": "GX_AnimationController"},
        {"type": "GX_Leader", "followingSpeed": 6, "followingAccel": 8, "scanTrigger": "#scan", "gxAnimationController": "#leader"}],
     "children": [{"name": "Scan", "id": "scan", "components": [{"type": "GX_TriggerSearch", "scanArea": 7}]}]}
  ],
  "objects": [
    {"name": "Player", "id": "player", "tag": "Player", "components": [
        {"type": "GX_AnimationController"},
        {"type": "GX_PlayerController", "thisAnim": "#player"}]}
  ]
})";

// Loads the scene, clones both templates and checks plain values and references on the clones. A
// reference inside a template must lead to the clone's own parts, not back to the template, or
// clones would drive each other's animation and particles.
TEST_F(SceneFileTest, TemplatesCarryTheirEditorFieldsIntoEveryClone) {
    std::string error;
    ASSERT_TRUE(SceneLoader::build(scene(), Json::parse(kScene), error)) << error;

    GameObject* followerTemplate = nullptr;
    GameObject* leaderTemplate = nullptr;
    // Templates sit in the scene's object list beside ordinary objects, so the flag is checked
    // together with the name.
    for (const auto& go : scene().objects()) {
        if (go->isTemplate() && go->name() == "Follower") followerTemplate = go.get();
        if (go->isTemplate() && go->name() == "Leader") leaderTemplate = go.get();
    }
    ASSERT_NE(followerTemplate, nullptr);
    ASSERT_NE(leaderTemplate, nullptr);
    // The follower template holds a GX_FollowAgentAuthoring, yet no agent may exist until a clone
    // is made; otherwise the template itself would take part in the crowd.
    EXPECT_EQ(engine::ecs::EcsWorld::current().registry().pool<FollowAgent>().size(), 0u);  // templates stay out

    GameObject& f = scene().instantiate(*followerTemplate);
    GX_Follower& follower = *f.getComponent<GX_Follower>();
    EXPECT_EQ(follower.walkingSpeed, 3);
    EXPECT_EQ(follower.walkingAccel, 6);
    EXPECT_EQ(follower.thisAnimator.get(), f.getComponent<GX_AnimationController>());
    EXPECT_EQ(follower.particle.get(), f.getComponent<GX_ParticleController>());
    EXPECT_EQ(f.getComponent<GX_AnimationController>()->thisAnimator.get(), f.getComponent<engine::render::Animator>());
    GX_ParticleController& burst = *f.getComponent<GX_ParticleController>();
    ASSERT_TRUE(burst.particle && burst.ember && burst.smoke);
    // Burst is the follower's first child, so this proves the reference was moved to the clone's
    // child.
    EXPECT_EQ(&burst.particle->gameObject().transform(), f.transform().child(0));
    auto& agents = engine::ecs::EcsWorld::current().registry().pool<FollowAgent>();
    // The pool goes from 0 to 1 through the single clone, and the agent must point back to that
    // clone's follower.
    ASSERT_EQ(agents.size(), 1u);
    EXPECT_EQ(agents.data()[0].followerInstance.get(), &follower);

    GameObject& l = scene().instantiate(*leaderTemplate);
    GX_Leader& leader = *l.getComponent<GX_Leader>();
    EXPECT_EQ(leader.followingSpeed, 6);
    EXPECT_EQ(leader.followingAccel, 8);
    ASSERT_TRUE(leader.scanTrigger);
    // The scan volume is a child object, so the reference has to be carried over across objects as
    // well as within one.
    EXPECT_EQ(&leader.scanTrigger->gameObject(), &l.transform().child(0)->gameObject());
    EXPECT_EQ(leader.scanTrigger->scanArea, 7);
    EXPECT_EQ(leader.gxAnimationController.get(), l.getComponent<GX_AnimationController>());

    GameObject* player = scene().find("Player");
    ASSERT_NE(player, nullptr);
    // An ordinary object is built directly, without cloning, and its reference to itself resolves
    // in the same way.
    EXPECT_EQ(player->getComponent<GX_PlayerController>()->thisAnim.get(), player->getComponent<GX_AnimationController>());
}

// Spoils one number in otherwise valid data. The load must report failure through its result, with
// an error that names the field, so that a mistake in a large scene file can be found.
TEST_F(SceneFileTest, AFieldOfTheWrongTypeFailsTheLoadNamingIt) {
    Json data = Json::parse(kScene);
    // Index 3 is the GX_Follower entry in the first template's component list; reordering that
    // list in kScene would aim this at another component.
    data["templates"][0]["components"][3]["walkingSpeed"] = "fast";
    std::string error;
    EXPECT_FALSE(SceneLoader::build(scene(), data, error));
    EXPECT_NE(error.find("walkingSpeed"), std::string::npos) << error;
}

}  // namespace
}  // namespace crowdtest
