#include "game/crowd/GX_Follower.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"
#include "engine/nav/NavSystem.h"
#include "engine/render/Renderer.h"
#include "game/crowd/CharacterLook.h"
#include "game/crowd/FollowersInView.h"
#include "game/crowd/GX_AllNodes.h"
#include "game/crowd/GX_AnimationController.h"
#include "game/crowd/GX_ParticleController.h"
#include "game/indicators/GX_Indicator.h"
#include "game/state/GX_AceHelper.h"
#include "game/state/MatchState.h"

namespace game {

using engine::core::Time;

namespace {
// A member recruits nobody until this long after it joined its group.
constexpr float kJoinGrace = 1.0f;
// The group material replaces the old look this long after the burst.
constexpr float kMaterialDelay = 0.7f;
constexpr int kPathBudget = 500;
}  // namespace

GX_Follower::~GX_Follower() { FollowersInView::remove(*this); }

void GX_Follower::onEnable() {
    // Notifications missed while disabled: a renderer already in view lists it now.
    const auto* r = getComponent<engine::render::Renderer>();
    if (r && r->isVisible()) FollowersInView::add(*this);
}

void GX_Follower::onBecameVisible() { FollowersInView::add(*this); }

void GX_Follower::onBecameInvisible() { FollowersInView::remove(*this); }

void GX_Follower::start() {
    engine::nav::NavSystem::setPathfindingIterationsPerFrame(kPathBudget);
    isFollowingLeader = false;
    thisAgent = getComponent<engine::nav::NavMeshAgent>();
    thisTrans = &transform();
    ++TotalFollowersCount;
    gameObject().setName("Follower " + std::to_string(TotalFollowersCount));
    if (!target) FindOneNode();
    engine::nav::NavMeshAgent* agent = thisAgent.get();
    engine::core::Transform* goal = target.get();
    if (agent && goal && agent->isOnNavMesh()) agent->setDestination(goal->position());
    if (MatchHost* match = MatchState::host()) crowd::setSkinnedMaterial(gameObject(), match->neutralMaterial());
}

void GX_Follower::FindOneNode() {
    GX_AllNodes* nodes = GX_AllNodes::Instance.get();
    if (engine::core::Transform* node = nodes ? nodes->getOneRandomNode() : nullptr) target = node;
}

void GX_Follower::ChangeMaterial() {
    if (!data) return;
    if (GX_ParticleController* burst = particle.get()) burst->PlayParticle(data->groupColor);
    isFollowingLeader = true;
    thisMaterial = data->leaderMaterial;
    engine::core::GameObject* leader = data->groupLeader.get();
    target = leader ? &leader->transform() : nullptr;
    timeSinceGotLeader = Time::timeSinceLevelLoad();
    // Runs on this follower and stops with it; the material is read when the wait is over.
    startCoroutine(GX_AceHelper::waitThenCallback(kMaterialDelay, [this] {
        crowd::setSkinnedMaterial(gameObject(), thisMaterial);
    }));
}

void GX_Follower::onTriggerEnter(engine::core::Component& otherCollider) { onContact(otherCollider.gameObject()); }

void GX_Follower::onCollisionEnter(engine::core::Component& otherCollider) { onContact(otherCollider.gameObject()); }

bool GX_Follower::ignoresContacts() const {
    return MatchState::isGameEnded || !isFollowingLeader || Time::timeSinceLevelLoad() - timeSinceGotLeader <= kJoinGrace;
}

void GX_Follower::onContact(engine::core::GameObject& other) {
    // Most contacts are between pedestrians that recruit no one: the flags settle those before
    // the tag is read.
    if (ignoresContacts()) return;
    if (!other.tagContains("Followers")) return;
    GX_Follower* f = other.getComponent<GX_Follower>();
    // Only a member with a record recruits; an object tagged as a follower without the
    // component has nothing to join.
    if (!f || f == this || !data) return;
    GroupRef own = data;
    GroupRef from;
    if (f->isFollowingLeader && f->data) {
        from = f->data;
        const GroupRef& theirs = f->data;
        if (theirs->groupId == own->groupId || theirs->GroupCount >= own->GroupCount) return;
        theirs->GroupCount -= 1;
        if (GX_Indicator* label = theirs->indicatorInstance.get()) {
            label->UpdateText();
        } else {
            engine::core::Debug::log("follwInstnace " + other.name());
        }
    }
    engine::core::GameObject* leader = own->groupLeader.get();
    f->target = leader ? &leader->transform() : nullptr;
    f->isFollowingLeader = true;
    f->data = own;
    f->ChangeMaterial();
    own->GroupCount += 1;
    if (GX_Indicator* label = own->indicatorInstance.get()) label->UpdateText();
    other.setLayer(own->PhysicsLayerID);
    if (MatchHost* match = MatchState::host()) match->followerJoined(other, from, own);
}

void GX_Follower::deserialize(const engine::core::Json& j, engine::core::SceneLoader& loader) {
    loader.get(j, "target", target);
    loader.get(j, "thisAnimator", thisAnimator);
    loader.get(j, "walkingSpeed", walkingSpeed);
    loader.get(j, "walkingAccel", walkingAccel);
    loader.get(j, "particle", particle);
}

}  // namespace game
