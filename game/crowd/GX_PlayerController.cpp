/*
 * Binds the player's leader to its group record and settles trigger contacts with followers by
 * comparing group counts. SetUp has to run before startPlayer, because the label is set up from
 * the bound record and points at its groupLeader. A contact that changes sides writes to the
 * records first, refreshes the labels that copy from them, and then tells the MatchHost who moved.
 */
#include "game/crowd/GX_PlayerController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/nav/NavSystem.h"
#include "game/control/GX_PlayerMovement.h"
#include "game/crowd/CharacterLook.h"
#include "game/crowd/GX_AnimationController.h"
#include "game/crowd/GX_Follower.h"
#include "game/indicators/GX_Indicator.h"
#include "game/state/MatchState.h"
#include "game/monetisation/GX_ADManager.h"

namespace game {

namespace {
// A label holds the count as copied text, so this has to follow each GroupCount change; a record
// without a label is skipped.
void refreshLabel(const GX_GroupData& record) {
    if (GX_Indicator* label = record.indicatorInstance.get()) label->UpdateText();
}
}  // namespace

void GX_PlayerController::SetUp() {
    MatchHost* match = MatchState::host();
    if (!match || match->groupRecords().empty() || !match->groupRecords()[0]) {
        engine::core::Debug::logWarning("The player's leader found no group record to bind to.");
        return;
    }
    data = match->groupRecords()[0];
    // Filled in here because setUpIndicator later hands groupLeader to the label's pointer as its
    // target.
    data->groupLeader = &gameObject();
    crowd::stashCrowns(gameObject(), *data);
    ChangeMaterial(data->leaderMaterial);
}

void GX_PlayerController::startPlayer() {
    if (data) {
        if (GX_Indicator* label = data->indicatorInstance.get()) label->setUpIndicator(data);
    }
    if (GX_PlayerMovement* movement = movementScript.get()) movement->setEnabled(true);
    if (GX_AnimationController* anim = thisAnim.get()) anim->setCurrentAnimState(2);
    if (data) data->isLeaderOnScreen = true;
}

void GX_PlayerController::stopPlayer() {
    if (GX_PlayerMovement* movement = movementScript.get()) movement->setEnabled(false);
    if (GX_AnimationController* anim = thisAnim.get()) anim->setCurrentAnimState(0);
    if (GX_ADManager* ads = GX_ADManager::_instance.get()) {
        ads->ShowInterstitial();
        ads->ShowRewardBasedVideo();
    }
}

void GX_PlayerController::ChangeMaterial(engine::core::Ref<engine::render::Material> material) {
    crowd::setSkinnedMaterial(gameObject(), material);
}

void GX_PlayerController::IsOnScreen(bool onScreen) {
    engine::core::Debug::log(gameObject().name() + " is On Screen");
    if (data) data->isLeaderOnScreen = onScreen;
}

// Movement stays off until startPlayer, also when the object is disabled and enabled again.
void GX_PlayerController::onEnable() {
    if (GX_PlayerMovement* movement = movementScript.get()) movement->setEnabled(false);
}

void GX_PlayerController::start() {
    killedBy = "";
    // Its members and the bigger AI groups head for it: one tree for all of them.
    if (auto* nav = engine::nav::NavSystem::current()) nav->addPathTarget(transform(), true);
}

void GX_PlayerController::onTriggerEnter(engine::core::Component& otherCollider) {
    if (MatchState::isGameEnded) return;
    engine::core::GameObject& other = otherCollider.gameObject();
    if (!other.tagContains("Followers")) return;
    GX_Follower* f = other.getComponent<GX_Follower>();
    if (!f || !data) return;  // tagged as a follower but carries none: nothing to recruit
    GroupRef own = data;
    if (!f->isFollowingLeader || !f->data) {
        own->GroupCount += 1;
        f->data = own;
        f->ChangeMaterial();
        refreshLabel(*own);
        other.setLayer(own->PhysicsLayerID);
        if (MatchHost* match = MatchState::host()) match->followerJoined(other, nullptr, own);
        return;
    }
    // This handle keeps the old group's record reachable after f->data is overwritten, so
    // followerJoined can be given both sides.
    GroupRef theirs = f->data;
    if (theirs->groupId == own->groupId) return;
    // The comparison is strict: with 5 against 4 the follower changes sides, giving 6 and 3, while
    // 5 against 5 changes nothing. With an own count of 0, a rival count of 0 or more fails this
    // test and reaches the elimination branch.
    if (theirs->GroupCount < own->GroupCount) {
        theirs->GroupCount -= 1;
        refreshLabel(*theirs);
        f->data = own;
        own->GroupCount += 1;
        refreshLabel(*own);
        other.setLayer(own->PhysicsLayerID);
        f->ChangeMaterial();
        if (MatchHost* match = MatchState::host()) match->followerJoined(other, theirs, own);
    } else if (own->GroupCount == 0) {
        own->isDead = true;
        // Set before playerEliminated, so the name is already in place while the host handles the
        // defeat.
        killedBy = theirs->LeaderName;
        if (MatchHost* match = MatchState::host()) match->playerEliminated(theirs);
    }
}

void GX_PlayerController::deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) {
    loader.get(j, "thisAnim", thisAnim);
    loader.get(j, "movementScript", movementScript);
}

}  // namespace game
