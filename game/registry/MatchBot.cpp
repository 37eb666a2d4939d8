#include "game/registry/MatchBot.h"

#include <cmath>

#include <limits>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/ui/PointerEvents.h"
#include "game/control/GX_TouchRotateSingle.h"
#include "game/crowd/GX_Follower.h"
#include "game/match/GX_GameManager.h"

namespace game {

using engine::core::Vec2;
using engine::core::Vec3;

void MatchBot::beforeFrame(double t) {
    using engine::input::Input;
    using engine::input::Key;
    if (!pressed_ && t >= 1.0) {
        Input::keyDown(Key::Space);
        pressed_ = true;
        return;
    }
    if (pressed_ && !released_) {
        Input::keyUp(Key::Space);
        released_ = true;
    }
    if (GX_GameManager::isGameStarted) sawStart_ = true;
    if (GX_GameManager::isGameStarted && t >= nextSteer_) {
        nextSteer_ = t + 0.25;
        steer();
    }
}

bool MatchBot::finished() const { return sawStart_ && GX_GameManager::isGameEnded; }

namespace {

// Buildings sit on layer 0; a clear line means the leader can run there straight.
bool clearLine(const Vec3& from, const Vec3& to) {
    Vec3 a(from.x, 1.0f, from.z), b(to.x, 1.0f, to.z);
    Vec3 d = b - a;
    float len = glm::length(d);
    if (len < 0.01f) return true;
    return !engine::physics::Physics::raycast(a, d / len, len, 1u << 0);
}

}  // namespace

void MatchBot::steer() {
    GX_GameManager* gm = GX_GameManager::Instance.get();
    if (!gm || gm->data.empty() || !gm->data[0]) return;
    const GX_GroupData& own = *gm->data[0];
    engine::core::GameObject* leader = own.groupLeader.get();
    if (!leader) return;
    Vec3 p = leader->transform().position();
    Vec3 fwd = leader->transform().forward();

    // Stuck against a wall: take the open street direction for a while.
    if (glm::length(p - lastPosition_) < 0.5f) ++stuckSteps_;
    else stuckSteps_ = 0;
    lastPosition_ = p;

    // Nearest pedestrian in sight that contact would bring over: neutral, or of a smaller group.
    float best = std::numeric_limits<float>::max();
    bool haveGoal = false;
    Vec3 goal(0);
    for (const auto& ref : gm->objList) {
        engine::core::GameObject* go = ref.get();
        if (!go || !go->activeInHierarchy()) continue;
        GX_Follower* f = go->getComponent<GX_Follower>();
        if (!f) continue;
        bool takeable = !f->isFollowingLeader ||
                        (f->data && f->data->groupId != own.groupId && f->data->GroupCount < own.GroupCount);
        if (!takeable) continue;
        Vec3 q = go->transform().position();
        float d = glm::length(Vec3(q.x - p.x, 0, q.z - p.z));
        if (d < best && d < 60.0f && clearLine(p, q)) {
            best = d;
            goal = q;
            haveGoal = true;
        }
    }
    Vec3 dir(0);
    if (haveGoal && stuckSteps_ < 3) {
        dir = goal - p;
        dir.y = 0;
        if (glm::length(dir) > 1e-4f) dir = glm::normalize(dir);
    } else {
        // Follow the streets: of the four axis directions, the open one closest to the facing
        // (or, when stuck, the open one that turns away).
        const Vec3 axes[4] = {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)};
        float bestScore = -1e9f;
        for (const Vec3& a : axes) {
            if (!clearLine(p, p + a * 12.0f)) continue;
            float score = glm::dot(a, fwd);
            if (stuckSteps_ >= 3) score = -std::fabs(score) + 0.01f * static_cast<float>(rng_++ % 7);
            if (score > bestScore) {
                bestScore = score;
                dir = a;
            }
        }
        if (stuckSteps_ >= 6) stuckSteps_ = 0;
    }

    // Keep away from the leaders of groups at least as big as ours.
    Vec3 flee(0);
    for (size_t k = 1; k < gm->data.size(); ++k) {
        const auto& r = gm->data[k];
        if (!r || r->isDead || r->GroupCount < own.GroupCount) continue;
        engine::core::GameObject* l = r->groupLeader.get();
        if (!l || !l->activeInHierarchy()) continue;
        Vec3 away = p - l->transform().position();
        away.y = 0;
        float d = glm::length(away);
        if (d > 0.01f && d < 14.0f) flee += away / d * (14.0f - d) / 14.0f * 2.0f;
    }
    dir += flee;
    if (glm::length(dir) < 1e-4f) return;
    dir = glm::normalize(dir);

    GX_TouchRotateSingle* pad = engine::core::findObjectOfType<GX_TouchRotateSingle>();
    if (!pad) return;
    engine::ui::PointerEventData e;
    e.position = dragOrigin_;
    e.pressPosition = dragOrigin_;
    pad->OnBeginDrag(e);
    e.position = dragOrigin_ + Vec2(dir.x, dir.z) * 40.0f;
    pad->OnDrag(e);
}

}  // namespace game
