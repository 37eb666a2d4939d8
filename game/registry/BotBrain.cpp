#include "game/registry/BotBrain.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/Physics.h"
#include "game/crowd/GX_AllNodes.h"
#include "game/crowd/GX_Follower.h"
#include "game/match/GX_GameManager.h"
#include "engine/core/StableMath.h"

namespace game {

using engine::core::Vec3;

namespace {

constexpr uint32_t kBlockers = 1u << 0;  // buildings and the city's walls
constexpr float kSight = 45.0f;          // how far around the leader a player sees pedestrians
constexpr float kInf = std::numeric_limits<float>::infinity();

Vec3 flat(const Vec3& v) { return Vec3(v.x, 0.0f, v.z); }

float distance(const Vec3& a, const Vec3& b) { return engine::core::stable::hypot(a.x - b.x, a.z - b.z); }

// The leader's body fits along the way from a to b: three rays a body-width apart.
bool clearWay(const Vec3& a, const Vec3& b, float halfWidth = 0.5f) {
    Vec3 d = flat(b - a);
    float len = glm::length(d);
    if (len < 0.01f) return true;
    d /= len;
    const Vec3 side(-d.z, 0.0f, d.x);
    for (float s : {0.0f, -halfWidth, halfWidth}) {
        Vec3 from = Vec3(a.x, 1.0f, a.z) + side * s;
        if (engine::physics::Physics::raycast(from, d, len, kBlockers)) return false;
    }
    return true;
}

// A crowd trails its leader in a blob that grows with its size.
float crowdRadius(int count) { return 2.0f + 0.7f * std::sqrt(static_cast<float>(std::max(count, 0))); }

}  // namespace

uint32_t BotBrain::random() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return rng_;
}

void BotBrain::reset() {
    graphOf_ = {};
    nodes_.clear();
    dist_.clear();
    next_.clear();
    pinSince_ = -1;
    escapeUntil_ = -1;
    casualNextLook_ = 0;
    casualDir_ = Vec3(0.0f);
}

void BotBrain::buildGraph() {
    GX_AllNodes* all = GX_AllNodes::Instance.get();
    graphOf_ = GX_AllNodes::Instance;
    nodes_.clear();
    if (!all) return;
    for (const auto& n : all->Nodes) {
        if (const engine::core::Transform* t = n.get()) nodes_.push_back(flat(t->position()));
    }
    // Neighbours: nodes in clear sight of each other, not too far apart.
    const size_t n = nodes_.size();
    dist_.assign(n * n, kInf);
    next_.assign(n * n, -1);
    for (size_t i = 0; i < n; ++i) {
        dist_[i * n + i] = 0;
        next_[i * n + i] = static_cast<int>(i);
        for (size_t j = i + 1; j < n; ++j) {
            float d = distance(nodes_[i], nodes_[j]);
            if (d > 40.0f || !clearWay(nodes_[i], nodes_[j])) continue;
            dist_[i * n + j] = dist_[j * n + i] = d;
            next_[i * n + j] = static_cast<int>(j);
            next_[j * n + i] = static_cast<int>(i);
        }
    }
    if (n > 400) return;  // a big city: straight lines and node hops only, no all-pairs table
    for (size_t k = 0; k < n; ++k) {
        for (size_t i = 0; i < n; ++i) {
            const float ik = dist_[i * n + k];
            if (ik == kInf) continue;
            for (size_t j = 0; j < n; ++j) {
                const float via = ik + dist_[k * n + j];
                if (via < dist_[i * n + j]) {
                    dist_[i * n + j] = via;
                    next_[i * n + j] = next_[i * n + k];
                }
            }
        }
    }
}

Vec3 BotBrain::routeTo(const Vec3& p, const Vec3& goal, float* way) {
    Vec3 direct = flat(goal - p);
    float straight = glm::length(direct);
    if (straight < 1e-3f) {
        if (way) *way = 0;
        return Vec3(0.0f);
    }
    if (clearWay(p, goal)) {
        if (way) *way = straight;
        return direct / straight;
    }
    if (graphOf_ != GX_AllNodes::Instance) buildGraph();
    const size_t n = nodes_.size();
    // Nodes in sight of the goal, and of the leader.
    std::vector<size_t> ends, starts;
    for (size_t i = 0; i < n; ++i) {
        if (distance(nodes_[i], goal) < kSight && clearWay(nodes_[i], goal)) ends.push_back(i);
        if (distance(nodes_[i], p) < kSight && clearWay(p, nodes_[i])) starts.push_back(i);
    }
    float best = kInf;
    int hop = -1;
    for (size_t s : starts) {
        for (size_t e : ends) {
            const float via = distance(p, nodes_[s]) + dist_[s * n + e] + distance(nodes_[e], goal);
            if (via >= best) continue;
            int first = static_cast<int>(s);
            // Standing on that node already: head for the next one on the way.
            if (distance(p, nodes_[s]) < 2.0f && s != e) first = next_[s * n + e];
            if (first < 0) continue;
            best = via;
            hop = first;
        }
    }
    if (hop < 0) {
        if (way) *way = straight * 2.0f;
        return direct / straight;  // nothing better known: straight on, the walls slide it along
    }
    if (way) *way = best;
    Vec3 d = flat(nodes_[static_cast<size_t>(hop)] - p);
    float len = glm::length(d);
    return len > 1e-3f ? d / len : direct / straight;
}

bool BotBrain::pinned(double t, const Vec3& p) {
    // Less than a metre in 0.6 s while running at 6 m/s.
    if (pinSince_ < 0 || distance(p, pinFrom_) > 1.0f) {
        pinFrom_ = p;
        pinSince_ = t;
        return false;
    }
    if (t - pinSince_ < 0.6) return false;
    pinSince_ = t;
    return true;
}

Vec3 BotBrain::openDirection(const Vec3& p, const Vec3& preferred) {
    Vec3 best(0.0f);
    float bestScore = -kInf;
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 0.785398f;
        const Vec3 d(engine::core::stable::sin(a), 0.0f, engine::core::stable::cos(a));
        if (!clearWay(p, p + d * 6.0f)) continue;
        const float score = glm::dot(d, preferred) + 0.05f * static_cast<float>(random() % 5);
        if (score > bestScore) {
            bestScore = score;
            best = d;
        }
    }
    return best;
}

Vec3 BotBrain::heading(double t) {
    GX_GameManager* gm = GX_GameManager::Instance.get();
    if (!gm || gm->data.empty() || !gm->data[0]) return Vec3(0.0f);
    engine::core::GameObject* leader = gm->data[0]->groupLeader.get();
    if (!leader) return Vec3(0.0f);
    const Vec3 p = flat(leader->transform().position());
    const Vec3 forward = flat(leader->transform().forward());
    return profile_ == BotProfile::Decent ? decent(t, p, forward) : casual(t, p, forward);
}

Vec3 BotBrain::decent(double t, const Vec3& p, const Vec3& forward) {
    GX_GameManager& gm = *GX_GameManager::Instance.get();
    const GX_GroupData& own = *gm.data[0];

    if (t < escapeUntil_) return escapeDir_;
    if (pinned(t, p)) {
        // Back off whatever stops it: any open way but the one it was pressing into.
        escapeDir_ = openDirection(p, -forward + Vec3(forward.z, 0, -forward.x) * 0.7f);
        escapeUntil_ = t + 0.7;
        if (glm::length(escapeDir_) > 0) return escapeDir_;
    }

    // Bigger crowds close by: their followers would take ours, and with nobody left their
    // touch ends the match.
    Vec3 flee(0.0f);
    for (size_t k = 1; k < gm.data.size(); ++k) {
        const auto& r = gm.data[k];
        if (!r || r->isDead || r->GroupCount <= own.GroupCount) continue;
        const engine::core::GameObject* l = r->groupLeader.get();
        if (!l || !l->activeInHierarchy()) continue;
        const Vec3 q = flat(l->transform().position());
        const float d = distance(p, q);
        const float danger = 9.0f + crowdRadius(r->GroupCount);
        if (d < danger && d > 0.01f) flee += (p - q) / d * (1.0f - d / danger);
    }
    if (glm::length(flee) > 0.15f) {
        Vec3 d = openDirection(p, glm::normalize(flee));
        if (glm::length(d) > 0) return d;
    }

    // What is worth the way: empty leaders to end, smaller crowds to take, and pedestrians.
    Target best;
    auto consider = [&](const Vec3& at, float value) {
        const float d = distance(p, at);
        // Keep away from where a bigger crowd stands.
        for (size_t k = 1; k < gm.data.size(); ++k) {
            const auto& r = gm.data[k];
            if (!r || r->isDead || r->GroupCount <= own.GroupCount) continue;
            const engine::core::GameObject* l = r->groupLeader.get();
            if (l && l->activeInHierarchy() && distance(at, flat(l->transform().position())) < 6.0f + crowdRadius(r->GroupCount)) {
                return;
            }
        }
        const float score = value / (d + 10.0f);
        if (score > best.score) best = {at, score, true};
    };
    for (size_t k = 1; k < gm.data.size(); ++k) {
        const auto& r = gm.data[k];
        if (!r || r->isDead || r->GroupCount >= own.GroupCount) continue;
        const engine::core::GameObject* l = r->groupLeader.get();
        if (!l || !l->activeInHierarchy()) continue;
        // An empty leader falls to a touch once its first seconds are over.
        float value = static_cast<float>(r->GroupCount) * 0.8f + (r->GroupCount <= 0 && t > 0 ? 6.0f : 0.0f);
        if (value > 0) consider(flat(l->transform().position()), value);
    }
    // Pedestrians in sight that contact would bring over, valued by how many stand with them.
    std::vector<Vec3> prey;
    for (const auto& ref : gm.objList) {
        const engine::core::GameObject* go = ref.get();
        if (!go || !go->activeInHierarchy()) continue;
        const GX_Follower* f = go->getComponent<GX_Follower>();
        if (!f) continue;
        const bool takeable = !f->isFollowingLeader ||
                              (f->data && f->data->groupId != own.groupId && f->data->GroupCount < own.GroupCount);
        if (!takeable) continue;
        const Vec3 q = flat(go->transform().position());
        if (distance(p, q) < kSight) prey.push_back(q);
    }
    for (const Vec3& q : prey) {
        float value = 0;
        for (const Vec3& o : prey) {
            const float d = distance(q, o);
            if (d < 6.0f) value += 1.0f - d / 12.0f;
        }
        consider(q, value);
    }
    if (best.valid) {
        Vec3 d = routeTo(p, best.position, nullptr);
        if (glm::length(d) > 0) return d;
    }
    // Nothing in sight: sweep on along the street, to a node ahead.
    if (graphOf_ != GX_AllNodes::Instance) buildGraph();
    float bestAhead = -kInf;
    Vec3 goal = p + forward * 20.0f;
    for (const Vec3& node : nodes_) {
        const float d = distance(p, node);
        if (d < 8.0f || d > 40.0f) continue;
        const float ahead = glm::dot(flat(node - p) / d, forward) + 0.2f * static_cast<float>(random() % 3);
        if (ahead > bestAhead && clearWay(p, node)) {
            bestAhead = ahead;
            goal = node;
        }
    }
    return routeTo(p, goal, nullptr);
}

Vec3 BotBrain::casual(double t, const Vec3& p, const Vec3& forward) {
    GX_GameManager& gm = *GX_GameManager::Instance.get();
    // Stopped against something: it notices a while later and picks another street.
    if (pinned(t, p) && glm::length(casualDir_) > 0) {
        const Vec3 axes[4] = {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)};
        Vec3 pick = axes[random() % 4];
        if (glm::dot(pick, forward) > 0.7f) pick = -pick;
        casualDir_ = pick;
        casualNextLook_ = t + 1.0 + static_cast<double>(random() % 20) / 10.0;
        return casualDir_;
    }
    if (t < casualNextLook_ && glm::length(casualDir_) > 0) return casualDir_;
    // Now and then it looks up: mostly it heads straight for the bunch of pedestrians that
    // catches its eye, without a thought for the blocks in between or the crowds about.
    casualNextLook_ = t + 1.5 + static_cast<double>(random() % 20) / 10.0;
    if (random() % 4 == 0 && glm::length(casualDir_) > 0) return casualDir_;
    std::vector<Vec3> seen;
    for (const auto& ref : gm.objList) {
        const engine::core::GameObject* go = ref.get();
        if (!go || !go->activeInHierarchy()) continue;
        const GX_Follower* f = go->getComponent<GX_Follower>();
        if (!f || f->isFollowingLeader) continue;
        const Vec3 q = flat(go->transform().position());
        const float d = distance(p, q);
        if (d > 3.0f && d < 35.0f) seen.push_back(q);
    }
    float best = 0;
    Vec3 goal(0.0f);
    for (const Vec3& q : seen) {
        float value = 0;
        for (const Vec3& o : seen) value += distance(q, o) < 6.0f ? 1.0f : 0.0f;
        const float score = value / (distance(p, q) + 10.0f);
        if (score > best) {
            best = score;
            goal = q;
        }
    }
    if (best > 0) {
        casualDir_ = glm::normalize(goal - p);
    } else if (glm::length(casualDir_) < 1e-3f) {
        casualDir_ = forward;
    }
    return casualDir_;
}

}  // namespace game
