#include "game/registry/MatchBot.h"

#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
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

void MatchBot::steer() {
    GX_GameManager* gm = GX_GameManager::Instance.get();
    if (!gm || gm->data.empty() || !gm->data[0]) return;
    const GX_GroupData& own = *gm->data[0];
    engine::core::GameObject* leader = own.groupLeader.get();
    if (!leader) return;
    Vec3 p = leader->transform().position();

    // Nearest pedestrian that contact would bring over: neutral, or of a smaller group.
    float best = std::numeric_limits<float>::max();
    Vec3 goal = p + leader->transform().forward();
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
        if (d < best) {
            best = d;
            goal = q;
        }
    }
    Vec3 dir = goal - p;
    dir.y = 0;
    if (glm::length(dir) > 1e-4f) dir = glm::normalize(dir);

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
