/*
 * Runs a match from scene set-up to its end. onEnable clears the flags and finds the player,
 * StartGame hands out leaders, materials, labels and pedestrians, and fixedUpdate ranks the groups
 * until a stop route raises the ended event. Two shared flags gate these steps: both false means
 * idle, only isGameStarted means running, only isGameEnded means over. Record 0 is the player, so
 * the set-up loops for the other groups begin at 1. A record may be null and has to be tested
 * before use.
 */
#include "game/match/GX_GameManager.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/control/GX_CamFollower.h"
#include "game/crowd/GX_AllNodes.h"
#include "game/crowd/GX_Follower.h"
#include "game/crowd/GX_Leader.h"
#include "game/crowd/GX_PlayerController.h"
#include "game/indicators/GX_Indicator.h"
#include "game/indicators/GX_OnScreenObjsCount.h"
#include "game/match/AnimationInstancingMgr.h"
#include "game/match/AnimationManager.h"

namespace game {

using engine::core::Debug;
using engine::core::Ref;
using engine::core::Time;

void GX_GameManager::awake() {
    Time::setTargetFrameRate(30);
    objList.clear();
    // This only sets the switch; the instancing manager's own lateUpdate passes it to the
    // renderer. The bundle is read a frame later at the earliest, so instancing can be on before
    // any bundle is there.
    if (AnimationInstancingMgr* mgr = AnimationInstancingMgr::Instance()) mgr->UseInstancing = true;
    if (AnimationManager* loader = AnimationManager::Instance()) {
        startCoroutine(loader->LoadAnimationAssetBundle(engine::core::Application::streamingAssetsPath() +
                                                        "/AssetBundle/animationtexture"));
    }
}

void GX_GameManager::onEnable() {
    isGameEnded = false;
    Instance = this;
    isGameStarted = false;
    GX_GroupData* player = playerRecord();
    // Cleared first, so a record without a leader, or a leader without a controller, leaves it
    // null. The start and stop steps test it for that reason.
    playerInstance = nullptr;
    if (player && player->groupLeader) playerInstance = player->groupLeader->getComponent<GX_PlayerController>();
    if (GX_PlayerController* pc = playerInstance.get()) pc->SetUp();
    if (GX_CamFollower* cam = camScript.get()) cam->setEnabled(true);
    // The manager can be enabled more than once; the flag keeps the warnings from being logged
    // again.
    if (!validated_) validateScene();
}

void GX_GameManager::validateScene() {
    validated_ = true;
    // Scene content the match cannot use: one line each, and the match goes on where it can.
    if (static_cast<int>(data.size()) < leaderCount) {
        Debug::logWarning("The match expects " + std::to_string(leaderCount) + " group records but the scene has " +
                          std::to_string(data.size()) + "; only those groups take part.");
    }
    for (size_t k = 0; k < data.size(); ++k) {
        const GroupRef& r = data[k];
        if (!r) continue;
        if (!r->leaderMaterial) Debug::logWarning("Group record " + std::to_string(k) + " has no material.");
        if (k == 0 && !r->groupLeader) Debug::logWarning("Group record 0 has no leader: the player cannot play.");
    }
    if (!GX_AllNodes::Instance || GX_AllNodes::Instance->Nodes.empty()) {
        Debug::logWarning("The scene has no wander nodes: leaders and pedestrians have nowhere to spawn or walk.");
    }
    if (!FollowerTemplate) Debug::logWarning("The match manager has no follower template.");
    if (!LeaderTemplate) Debug::logWarning("The match manager has no leader template.");
}

void GX_GameManager::update() {
    using engine::input::Input;
    using engine::input::Key;
    // Only while idle: a running match is never started twice, and an ended one restarts
    // through its end screen.
    if (!(Input::getKeyDown(Key::Space) || Input::getKeyDown(Key::UpArrow)) || isGameStarted || isGameEnded) return;
    if (startKeyRoute) {
        // Calling the member directly would destroy the running function if the route assigned a
        // new one to startKeyRoute; the copy stays alive until the call returns.
        auto route = startKeyRoute;  // the route may replace itself
        route();
    } else {
        StartGame();
    }
}

// Does not test the match flags itself; update does so before it calls this. The order inside
// matters: materials are settled before the labels are set up, so setUpIndicator is given a record
// with its final material.
void GX_GameManager::StartGame() {
    Debug::log("Start Game Called ");
    ++matchesStarted;
    endReason = MatchEnd::None;
    GX_OnScreenObjsCount::ObjectCount = 0;
    // Zeroed before the spawning below, because CreateFollowers refuses to place anyone once this
    // count is over the limit.
    GX_Follower::TotalFollowersCount = 0;
    isGameEnded = false;

    // Only records that exist take part when the scene holds fewer than leaderCount.
    const int groups = std::min<int>(leaderCount, static_cast<int>(data.size()));
    GX_GroupData* player = playerRecord();

    for (int k = 1; k < groups; ++k) {
        // The player keeps its material and the other group gives way: if records 0 and 3 hold the
        // same one, record 3 gets the fill material.
        if (player && data[k] && data[k]->leaderMaterial == player->leaderMaterial) data[k]->leaderMaterial = fillMaterial;
    }

    for (int k = 1; k < groups; ++k) {
        if (!data[k]) continue;
        GX_AllNodes* nodes = GX_AllNodes::Instance.get();
        engine::core::Transform* node = nodes ? nodes->getOneRandomNode() : nullptr;
        engine::core::GameObject* tpl = LeaderTemplate.get();
        if (!tpl) continue;
        engine::core::GameObject& leader = engine::core::instantiate(*tpl);
        // Without a node the leader stays where instantiate put it. Without a template the loop
        // has already moved on, and the group's leader is left as it was.
        if (node) {
            leader.transform().setPosition(node->position());
            leader.transform().setRotation(node->rotation());
        }
        // The link goes both ways: the record points at the leader object, and the leader's
        // component at the same record.
        data[k]->groupLeader = &leader;
        if (GX_Leader* l = leader.getComponent<GX_Leader>()) l->data = data[k];
        leader.setName("Leader " + std::to_string(data[k]->groupId));
    }

    for (int k = 1; k < groups; ++k) {
        // Shuffles materials among the other groups; the draw starts at 1, so the player's is
        // never swapped. It is bounded by leaderCount, not by the records present: with
        // leaderCount 10 and 6 records, a draw of 7 fails the test below and that pass swaps
        // nothing.
        int r = engine::core::Random::range(1, leaderCount);
        if (r >= groups || !data[k] || !data[r]) continue;
        std::swap(data[k]->leaderMaterial, data[r]->leaderMaterial);
    }

    std::vector<GX_Indicator*> labels = engine::core::findObjectsOfType<GX_Indicator>();
    // Labels are handed out in the order the search returns them: the first to the player, the
    // k-th to record k. With 4 labels and 6 groups, records 4 and 5 are skipped below.
    if (player && !labels.empty()) player->indicatorInstance = labels[0];
    if (static_cast<int>(labels.size()) < groups) {
        Debug::logWarning("The scene has " + std::to_string(labels.size()) + " labels for " + std::to_string(groups) +
                          " groups; groups without a label show none.");
    }
    for (int k = 1; k < groups; ++k) {
        if (!data[k] || static_cast<size_t>(k) >= labels.size()) continue;
        data[k]->indicatorInstance = labels[static_cast<size_t>(k)];
        labels[static_cast<size_t>(k)]->setUpIndicator(data[k]);
    }

    // Deliberate: the spawner is scheduled twice, so two schedules run side by side (pinned by
    // StartAndStopTest.SpawnerCapAndTheTwoSchedules and ScheduleSpawnsFourASecondUntilPastTheCap).
    invokeRepeating([this] { CreateFollowers(); }, 2.0f, 0.5f);
    // Each schedule first fires after 2 seconds and then every 0.5, so the pair makes 2 x 2 = 4
    // calls a second.
    invokeRepeating([this] { CreateFollowers(); }, 2.0f, 0.5f);

    // The opening crowd is placed at once, ahead of the first scheduled call, and the limit inside
    // CreateFollowers applies to it too.
    for (int i = 0; i < startingPeopleCount; ++i) CreateFollowers();

    if (GX_PlayerController* pc = playerInstance.get()) pc->startPlayer();
    if (GX_CamFollower* cam = camScript.get()) cam->canUpdate = true;
    // Set before the event is raised, so listeners already find the match running.
    isGameStarted = true;
    MatchEvents::raise(MatchStarted{matchesStarted});
}

void GX_GameManager::CreateFollowers() {
    // The test is "greater than": with a limit of 500, a count of exactly 500 still lets one more
    // through. The count is not raised in this method.
    if (GX_Follower::TotalFollowersCount > globalFollowersLimit) return;
    GX_AllNodes* nodes = GX_AllNodes::Instance.get();
    engine::core::Transform* node = nodes ? nodes->getOneRandomNode() : nullptr;
    engine::core::GameObject* tpl = FollowerTemplate.get();
    if (!node || !tpl) return;  // nowhere to place a pedestrian
    engine::core::GameObject& f = engine::core::instantiate(*tpl, node->position(), node->rotation());
    objList.emplace_back(&f);
}

// The first steps of every stop route: the player's leader stops, the match is Ended.
void GX_GameManager::stopPlayerAndEnd() {
    if (GX_PlayerController* pc = playerInstance.get()) pc->stopPlayer();
    // The flags change together. isGameStarted going false halts the standings check and the match
    // timer, while isGameEnded keeps the start key from beginning another match.
    isGameEnded = true;
    isGameStarted = false;
}

void GX_GameManager::StopGameByTimeOut() { timeOutRoute(MatchEnd::TimeOut); }

// The time-out route; the last-group route runs it in full after its own first steps.
void GX_GameManager::timeOutRoute(MatchEnd reason) {
    stopPlayerAndEnd();
    Debug::log("StopGameByTimeOut");
    // Stored before the event is raised, so a listener that reads endReason gets this match's
    // reason and not None.
    endReason = reason;
    // The screens listen: the panel switcher shows the time-out panel and its screen fills it.
    MatchEvents::raise(MatchEnded{reason});
}

void GX_GameManager::StopGameByPlayerDead() { playerDeadRoute(); }

void GX_GameManager::playerDeadRoute() {
    stopPlayerAndEnd();
    Debug::log("StopGameByPlayerDead");
    endReason = MatchEnd::PlayerDead;
    // The screens listen: the panel switcher shows the killed-by panel and its screen fills it.
    MatchEvents::raise(MatchEnded{MatchEnd::PlayerDead});
}

// Deliberate: the player is stopped here and again by the time-out route, so the ad manager is
// asked twice for each advert (pinned by StartAndStopTest.StopRoutesLogStopThePlayerAndAskForAdverts).
void GX_GameManager::stopGameByLead() {
    stopPlayerAndEnd();
    Debug::log("stopGameByLead");
    // The ended event is raised only inside this call, so listeners hear it once, with LastGroup
    // as the reason, although the player is stopped twice.
    timeOutRoute(MatchEnd::LastGroup);
}

void GX_GameManager::followerJoined(engine::core::GameObject& follower, const GroupRef& from, const GroupRef& to) {
    // A null from means the follower belonged to no group, so it was recruited and not taken over.
    if (from) {
        MatchEvents::raise(FollowerTakenOver{&follower, from, to});
    } else {
        MatchEvents::raise(FollowerRecruited{&follower, to});
    }
}

void GX_GameManager::groupEliminated(const GroupRef& group, const GroupRef& killer) {
    MatchEvents::raise(GroupEliminated{group, killer});
}

void GX_GameManager::playerEliminated(const GroupRef& killer) {
    // Raised before the stop route, while the match still counts as running. MatchEnded carries
    // only a reason, so this event is the one that tells listeners who the killer was.
    MatchEvents::raise(PlayerEliminated{killer});
    StopGameByPlayerDead();
}

std::vector<GroupRef> GX_GameManager::ranked(std::vector<GroupRef> records) {
    // An ascending stable sort followed by a reversal is what puts the later record first among
    // equals. Counts 5, 8, 5 for records 0, 1, 2 sort to 0, 2, 1 and reverse to 1, 2, 0; a
    // descending stable sort would give 1, 0, 2. The comparison dereferences both records, so
    // callers must leave out null ones.
    std::stable_sort(records.begin(), records.end(),
                     [](const GroupRef& a, const GroupRef& b) { return a->GroupCount < b->GroupCount; });
    std::reverse(records.begin(), records.end());
    return records;
}

std::vector<GroupRef> GX_GameManager::getFinalRakings() const {
    std::vector<GroupRef> all;
    for (const auto& r : data) {
        // Dead groups stay in the final ranking, unlike in the live standings; only null records
        // are dropped.
        if (r) all.push_back(r);
    }
    return ranked(std::move(all));
}

void GX_GameManager::fixedUpdate() { standingsCheck(); }

void GX_GameManager::standingsCheck() {
    float now = Time::timeSinceLevelLoad();
    if (!(now - lastTimeCheckAllDead > 0.5f)) return;
    if (isGameEnded || !isGameStarted) return;
    onScreenTopLeaderList.clear();
    // The stamp moves only while a match runs. If the first match starts 8 seconds after the level
    // loaded, its first fixed step already passes the half-second test, and later checks are
    // spaced from there.
    lastTimeCheckAllDead = now;
    std::vector<GroupRef> living;
    for (const auto& r : data) {
        if (!r) continue;
        // Two selections in one pass: living groups for the standings and the last-group test,
        // leaders in view for the crowns.
        if (!r->isDead) living.push_back(r);
        if (r->isLeaderOnScreen) onScreenTopLeaderList.push_back(r);
    }
    sortedDataForUI = ranked(std::move(living));
    // The standings are stored first, so listeners of the ended event can read the last group from
    // them. A scene with a single record ends its match here at the first check. The stop route
    // returns, and the crowns below are still updated once.
    if (sortedDataForUI.size() == 1) stopGameByLead();
    onScreenTopLeaderList = ranked(onScreenTopLeaderList);
    size_t n = onScreenTopLeaderList.size();
    if (n < 1) return;
    for (size_t i = 1; i < n; ++i) {
        if (auto* c = onScreenTopLeaderList[i]->crownObj.get()) c->setActive(false);
    }
    const GroupRef& top = onScreenTopLeaderList[0];
    // A crown needs a rival in view and at least one member in the group: with 12, 7 and 0 in
    // view, the group of 12 wears it. If all counts are 0, the top group's crown is left as it
    // was.
    if (n != 1 && top->GroupCount >= 1) {
        if (auto* c = top->crownObj.get()) c->setActive(true);
        // The player's crown goes off here even when its leader is out of view and so was missed
        // by the loop above.
        if (top->groupId != 0 && !data.empty() && data[0]) {
            if (auto* pc = data[0]->crownObj.get()) pc->setActive(false);
        }
    }
    // A lone leader in view has nobody to outrank, so it wears no crown.
    if (n == 1) {
        if (auto* c = top->crownObj.get()) c->setActive(false);
    }
}

void GX_GameManager::deserialize(const engine::core::Json& j, engine::core::SceneLoader& l) {
    l.get(j, "FollowerTemplate", FollowerTemplate);
    l.get(j, "LeaderTemplate", LeaderTemplate);
    l.get(j, "globalFollowersLimit", globalFollowersLimit);
    l.get(j, "startingPeopleCount", startingPeopleCount);
    l.get(j, "leaderCount", leaderCount);
    l.get(j, "followerMaterial", followerMaterial);
    l.get(j, "camScript", camScript);
    l.get(j, "fillMaterial", fillMaterial);
    if (l.has(j, "data")) {
        if (!j["data"].is_array()) {
            l.fail("field \"data\" must be a list of group records");
            return;
        }
        // The scene's list replaces the old records, and its order counts: the first entry becomes
        // the player. groupId is read separately and not derived from the position, yet the crown
        // step takes id 0 for the player, so the two must agree.
        data.clear();
        for (const auto& rj : j["data"]) {
            auto r = std::make_shared<GX_GroupData>();
            l.get(rj, "LeaderName", r->LeaderName);
            l.get(rj, "leaderMaterial", r->leaderMaterial);
            l.get(rj, "GroupCount", r->GroupCount);
            l.get(rj, "KillCount", r->KillCount);
            l.get(rj, "groupLeader", r->groupLeader);
            l.get(rj, "groupId", r->groupId);
            l.get(rj, "PhysicsLayerID", r->PhysicsLayerID);
            l.get(rj, "groupColor", r->groupColor);
            data.push_back(std::move(r));
        }
    }
}

}  // namespace game
