/*
 * Steers a rival group's leader on the fixed step and settles its trigger contacts. The group
 * record in data is the shared state: its counts decide whom the leader heads for and who wins a
 * contact, and followers take their material, colour and target from it. The record has to be in
 * place before start, which hands it to the scan volume and fills in the group colour. A contact
 * that changes membership updates the records first, then the labels, and tells the match host
 * last.
 */
#include "game/crowd/GX_Leader.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavSystem.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "game/crowd/CharacterLook.h"
#include "game/crowd/GX_AnimationController.h"
#include "game/crowd/GX_Follower.h"
#include "game/crowd/GX_TriggerSearch.h"
#include "game/indicators/GX_Indicator.h"
#include "game/state/MatchState.h"

namespace game {

using engine::core::GameObject;
using engine::core::Time;
using engine::core::Transform;

namespace {
// Contacts are ignored for this long after the leader's set-up.
constexpr float kSpawnGrace = 5.0f;
// A scan result this close counts as reached.
constexpr float kReachDistance = 4.0f;

void refreshLabel(const GX_GroupData& record) {
    if (GX_Indicator* label = record.indicatorInstance.get()) label->UpdateText();
}
}  // namespace

// The colour is read back from the material just assigned, and followers use it for their joining
// burst. If no renderer's material has _Color, groupColor keeps its earlier value.
void GX_Leader::ChangeMaterial() {
    if (!data) return;
    std::vector<engine::render::SkinnedMeshRenderer*> renderers;
    gameObject().getComponentsInChildren(renderers);
    for (engine::render::SkinnedMeshRenderer* r : renderers) {
        r->setSharedMaterial(data->leaderMaterial);
        const engine::render::Material* m = r->sharedMaterial().get();
        if (m && m->hasProperty("_Color")) data->groupColor = m->getColor("_Color");
    }
}

// With no record the material and crown steps are skipped and onTriggerEnter ignores every
// contact.
void GX_Leader::start() {
    thisAgent = getComponent<engine::nav::NavMeshAgent>();
    ChangeMaterial();
    if (GX_TriggerSearch* scan = scanTrigger.get()) scan->data = data;
    if (GX_AnimationController* anim = gxAnimationController.get()) anim->setCurrentAnimState(2);
    TimeStarted = Time::timeSinceLevelLoad();
    if (data) crowd::stashCrowns(gameObject(), *data);
    // Its members and its rivals head for it: one tree for all of them.
    if (auto* nav = engine::nav::NavSystem::current()) nav->addPathTarget(transform(), true);
}

void GX_Leader::fixedUpdate() {
    engine::nav::NavMeshAgent* agent = thisAgent.get();
    if (MatchState::isGameEnded) {
        if (agent) {
            agent->setSpeed(0);
            agent->setAcceleration(0);
        }
        if (GX_AnimationController* anim = gxAnimationController.get()) anim->setCurrentAnimState(0);
        return;
    }
    GX_GroupData* own = data.get();
    GX_GroupData* player = MatchState::playerRecord();
    // This block only picks a destination. Off screen, or with equal counts, the agent keeps its
    // last one and just has its pace set again below.
    if (own && player && own->isLeaderOnScreen) {
        GameObject* playerLeader = player->groupLeader.get();
        auto headFor = [agent](const engine::core::Vec3& p) {
            if (agent) agent->setDestination(p);
        };
        if (own->GroupCount > player->GroupCount) {
            if (playerLeader) headFor(playerLeader->transform().position());
        } else if (own->GroupCount < player->GroupCount) {
            if (GX_TriggerSearch* scan = scanTrigger.get()) {
                if (Transform* found = scan->SearchedTransform.get()) {
                    const engine::core::Vec3 goal = found->position();
                    // A result at exactly 4 units already counts as reached, so a new scan starts
                    // there; at 4.1 the leader still heads for it.
                    if (engine::core::math::distance(transform().position(), goal) > kReachDistance) {
                        headFor(goal);
                    } else {
                        if (playerLeader) headFor(playerLeader->transform().position());
                        scan->StartScan();
                    }
                } else {
                    scan->StartScan();
                }
            }
        }
    }
    if (agent) {
        agent->setSpeed(static_cast<float>(followingSpeed));
        agent->setAcceleration(static_cast<float>(followingAccel));
    }
}

// Dereferences data unchecked, so callers must have tested it first.
void GX_Leader::eliminate() {
    data->isDead = true;
    if (GX_Indicator* label = data->indicatorInstance.get()) label->OnDeath();
}

void GX_Leader::onTriggerEnter(engine::core::Component& otherCollider) {
    if (MatchState::isGameEnded) return;
    // The grace ends at exactly 5 s: a leader set up at 10 s ignores a contact at 14.9 s and
    // handles one at 15 s.
    if (Time::timeSinceLevelLoad() - TimeStarted < kSpawnGrace) return;
    if (!data) return;
    GroupRef own = data;
    GameObject& other = otherCollider.gameObject();
    if (other.tagContains("Player")) {
        MatchHost* match = MatchState::host();
        // Record 0 is taken as the player's, hence the check for an empty list before indexing.
        GroupRef player = match && !match->groupRecords().empty() ? match->groupRecords()[0] : nullptr;
        if (player && own->GroupCount <= 0 && player->GroupCount >= 1) {
            eliminate();
            player->KillCount += 1;
            gameObject().setActive(false);
            // Told last, so the host finds the leader marked dead and inactive and the kill
            // already counted.
            match->groupEliminated(own, player);
        }
        return;
    }
    if (!other.tagContains("Followers")) return;
    GX_Follower* f = other.getComponent<GX_Follower>();
    if (!f) return;  // tagged as a follower but carries none: nothing to recruit
    if (!f->isFollowingLeader || !f->data) {
        f->target = &transform();
        f->isFollowingLeader = true;
        f->data = own;
        // Needs f->data set beforehand, since it returns at once on a null record. It also points
        // the target at the record's groupLeader, replacing the one set above, and starts the
        // follower's join grace.
        f->ChangeMaterial();
        own->GroupCount += 1;
        refreshLabel(*own);
        other.setLayer(own->PhysicsLayerID);
        if (MatchHost* match = MatchState::host()) match->followerJoined(other, nullptr, own);
        return;
    }
    // Kept before f->data is overwritten, because the old group still has to lose a member and be
    // named to the host.
    GroupRef theirs = f->data;
    if (theirs->groupId == own->groupId) return;
    // Only a strictly larger group takes the follower: 5 against 4 becomes 6 against 3, while 5
    // against 5 changes nothing.
    if (own->GroupCount > theirs->GroupCount) {
        theirs->GroupCount -= 1;
        refreshLabel(*theirs);
        f->data = own;
        own->GroupCount += 1;
        refreshLabel(*own);
        GameObject* leader = own->groupLeader.get();
        f->target = leader ? &leader->transform() : nullptr;
        f->isFollowingLeader = true;
        f->ChangeMaterial();
        other.setLayer(own->PhysicsLayerID);
        if (MatchHost* match = MatchState::host()) match->followerJoined(other, theirs, own);
    } else if (own->GroupCount < theirs->GroupCount && own->GroupCount <= 0) {
        eliminate();
        gameObject().setActive(false);
        theirs->KillCount += 1;
        if (MatchHost* match = MatchState::host()) match->groupEliminated(own, theirs);
    }
}

void GX_Leader::deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) {
    loader.get(j, "followingSpeed", followingSpeed);
    loader.get(j, "followingAccel", followingAccel);
    loader.get(j, "scanTrigger", scanTrigger);
    loader.get(j, "gxAnimationController", gxAnimationController);
}

}  // namespace game
