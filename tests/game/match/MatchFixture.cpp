/*
 * Builds the small match scene that the match tests run in. SetUp adds the input system and seeds
 * the random generator; build then creates the materials, wander nodes, templates, player and
 * labels, and the manager last, because its fields point at the others. What the tests read
 * afterwards stays in the fixture's gm, player, mats and labels.
 */
#include "tests/game/match/MatchFixture.h"

#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "game/control/GX_PlayerMovement.h"
#include "game/control/GX_TouchRotateSingle.h"
#include "game/crowd/GX_AllNodes.h"
#include "game/crowd/GX_Follower.h"
#include "game/crowd/GX_Leader.h"
#include "game/crowd/GX_PlayerController.h"
#include "game/crowd/GX_TriggerSearch.h"
#include "game/indicators/GX_Indicator.h"
#include "game/indicators/GX_LocationIndicator.h"
#include "game/indicators/GX_OnScreenObjsCount.h"
#include "game/monetisation/GX_ADManager.h"

using namespace game;

using namespace engine::core;

void MatchTest::SetUp() {
    EngineTest::SetUp();
    engine().addSystem<engine::input::InputSystem>();
    // A fixed seed makes the random choices repeat from run to run, so a failing test can be run
    // again with the same outcome.
    Random::initState(3);
}

void MatchTest::build(const Options& o) {
    Scene& s = scene();
    // Components are added first and get their references afterwards, so the lifecycle is held
    // until everything below is wired.
    s.suspendLifecycle();
    // Makes one material more than there are groups. With 4 groups mats holds group0 to group3 and
    // then fill, so mats[i] belongs to group i and mats.back() is the fill. The list is only
    // appended to, so these positions hold for one build per fixture.
    for (int i = 0; i < o.groups + 1; ++i) {
        auto m = std::make_unique<engine::render::Material>(i < o.groups ? "group" + std::to_string(i) : "fill");
        m->setColor(Color{0.1f * static_cast<float>(i), 0.5f, 0.5f, 1});
        mats.push_back(&s.addAsset(std::move(m)));
    }
    engine::render::Material& neutral = s.addAsset(std::make_unique<engine::render::Material>("neutral"));

    GameObject& nodes = s.createObject("Nodes");
    GX_AllNodes& all = nodes.addComponent<GX_AllNodes>();
    for (int i = 0; i < o.nodes; ++i) {
        GameObject& n = s.createObject("Node " + std::to_string(i), &nodes.transform());
        n.transform().setPosition(Vec3(10.0f * static_cast<float>(i), 0, 0));
        all.Nodes.emplace_back(&n.transform());
    }

    GameObject& ftpl = s.createTemplate("Follower");
    ftpl.setTag("Followers");
    ftpl.addComponent<GX_Follower>();

    GameObject& ltpl = s.createTemplate("Leader");
    GX_Leader& leader = ltpl.addComponent<GX_Leader>();
    GameObject& scan = s.createObject("Scan", &ltpl.transform());
    leader.scanTrigger = &scan.addComponent<GX_TriggerSearch>();
    GameObject& lcrown = s.createObject("Crown", &ltpl.transform());
    (void)lcrown;

    player = &s.createObject("Player");
    player->setTag("Player");
    GX_PlayerMovement& move = player->addComponent<GX_PlayerMovement>();
    GX_PlayerController& pc = player->addComponent<GX_PlayerController>();
    pc.movementScript = &move;
    s.createObject("Crown", &player->transform());

    // A negative count means one label per group, while 0 really gives none.
    int nl = o.labels < 0 ? o.groups : o.labels;
    for (int i = 0; i < nl; ++i) {
        GameObject& l = s.createObject("Label " + std::to_string(i));
        GX_Indicator& ind = l.addComponent<GX_Indicator>();
        GX_LocationIndicator& loc = l.addComponent<GX_LocationIndicator>();
        loc.setEnabled(false);
        ind.locationIndicator = &loc;
        labels.push_back(&ind);
    }

    GameObject& mgr = s.createObject("GameManager");
    gm = &mgr.addComponent<GX_GameManager>();
    gm->FollowerTemplate = &ftpl;
    gm->LeaderTemplate = &ltpl;
    gm->leaderCount = o.groups;
    gm->startingPeopleCount = o.startingPeople;
    gm->globalFollowersLimit = o.limit;
    gm->followerMaterial = &neutral;
    gm->fillMaterial = mats.back();
    for (int i = 0; i < o.groups; ++i) {
        auto r = std::make_shared<GX_GroupData>();
        // Record 0 is the player's and the only one given a leader here; the other records get
        // theirs when StartGame spawns them.
        r->LeaderName = i == 0 ? "You" : "AI " + std::to_string(i);
        r->groupId = i;
        r->leaderMaterial = mats[static_cast<size_t>(i)];
        r->PhysicsLayerID = 10 + i;
        if (i == 0) r->groupLeader = player;
        gm->data.push_back(r);
    }
    s.resumeLifecycle();
}
