#include "game/registry/BotBrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/Parallel.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"
#include "game/crowd/FollowersInView.h"
#include "game/crowd/GX_AllNodes.h"
#include "game/crowd/GX_Follower.h"
#include "game/match/GX_GameManager.h"
#include "engine/core/StableMath.h"

namespace game {

using engine::core::Vec3;

namespace {

// Chunk size for a loop of ray tests across the workers. Without a physics system a ray test
// reports that once, from one thread, so the loop stays on this thread.
uint32_t rayGrain(uint32_t grain) { return engine::physics::PhysicsSystem::current() ? grain : UINT32_MAX; }

constexpr uint32_t kBlockers = 1u << 0;  // buildings and the city's walls
constexpr float kReach = 45.0f;          // how far the route planner looks for nodes
constexpr double kRecall = 2.0;          // how long a crowd seen in view stays in mind, seconds
constexpr double kGrace = 5.0;           // an AI leader's first seconds, when contact spares it
constexpr float kInf = std::numeric_limits<float>::infinity();

Vec3 flat(const Vec3& v) { return Vec3(v.x, 0.0f, v.z); }

float distance(const Vec3& a, const Vec3& b) { return engine::core::stable::hypot(a.x - b.x, a.z - b.z); }

// The leader's body fits along the way from a to b: three rays a body-width apart.
bool rayClearWay(const Vec3& a, const Vec3& b, float halfWidth = 0.5f) {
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

BotBrain::BotBrain(BotProfile profile) : profile_(profile), clear_([](const Vec3& a, const Vec3& b) { return rayClearWay(a, b); }) {}

uint32_t BotBrain::random() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return rng_;
}

void BotBrain::reset(double t) {
    if (!fixedNodes_) {
        graphOf_ = {};
        graphBuilt_ = false;
        nodes_.clear();
        dist_.clear();
        next_.clear();
    }
    pedestriansOf_ = {};
    pedestrians_.clear();
    memory_.clear();
    matchStart_ = t;
    pinSince_ = -1;
    escapeUntil_ = -1;
    casualNextLook_ = 0;
    casualDir_ = Vec3(0.0f);
}

void BotBrain::setNodes(std::vector<Vec3> nodes) {
    fixedNodes_ = true;
    buildGraph(std::move(nodes));
}

void BotBrain::ensureGraph() {
    if (fixedNodes_) return;
    if (graphBuilt_ && graphOf_ == GX_AllNodes::Instance) return;
    graphOf_ = GX_AllNodes::Instance;
    graphBuilt_ = true;
    std::vector<Vec3> nodes;
    if (GX_AllNodes* all = GX_AllNodes::Instance.get()) {
        for (const auto& n : all->Nodes) {
            if (const engine::core::Transform* tr = n.get()) nodes.push_back(flat(tr->position()));
        }
    }
    buildGraph(std::move(nodes));
}

void BotBrain::buildGraph(std::vector<Vec3> nodes) {
    nodes_ = std::move(nodes);
    // Neighbours: nodes in clear sight of each other, not too far apart.
    const size_t n = nodes_.size();
    dist_.assign(n * n, kInf);
    next_.assign(n * n, -1);
    for (size_t i = 0; i < n; ++i) {
        dist_[i * n + i] = 0;
        next_[i * n + i] = static_cast<int>(i);
        for (size_t j = i + 1; j < n; ++j) {
            float d = distance(nodes_[i], nodes_[j]);
            if (d > 40.0f || !clear_(nodes_[i], nodes_[j])) continue;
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

Vec3 BotBrain::routeTo(const Vec3& p, const Vec3& goal) {
    Vec3 direct = flat(goal - p);
    float straight = glm::length(direct);
    if (straight < 1e-3f) return Vec3(0.0f);
    if (clear_(p, goal)) return direct / straight;
    ensureGraph();
    const size_t n = nodes_.size();
    // Nodes in sight of the goal, and of the leader; the way checks only read the scene, so
    // they run across the workers, each node's its own.
    sightOf_.resize(n);
    engine::core::Parallel::forRange(static_cast<uint32_t>(n), rayGrain(16), [&](uint32_t b, uint32_t e) {
        for (uint32_t i = b; i < e; ++i) {
            const bool end = distance(nodes_[i], goal) < kReach && clear_(nodes_[i], goal);
            const bool start = distance(nodes_[i], p) < kReach && clear_(p, nodes_[i]);
            sightOf_[i] = static_cast<uint8_t>((end ? 1 : 0) | (start ? 2 : 0));
        }
    });
    std::vector<size_t> ends, starts;
    for (size_t i = 0; i < n; ++i) {
        if (sightOf_[i] & 1) ends.push_back(i);
        if (sightOf_[i] & 2) starts.push_back(i);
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
    if (hop < 0) return direct / straight;  // nothing better known: straight on, the walls slide it along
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
        if (!clear_(p, p + d * 6.0f)) continue;
        const float score = glm::dot(d, preferred) + 0.05f * static_cast<float>(random() % 5);
        if (score > bestScore) {
            bestScore = score;
            best = d;
        }
    }
    return best;
}

void BotBrain::refreshPedestrians(const GX_GameManager& gm) {
    // The list only grows (a new scene brings a new manager); an entry whose object
    // changed, or whose follower was missing, is looked up again, so nothing stale is read.
    if (pedestriansOf_.get() != &gm) {
        pedestriansOf_ = engine::core::Ref<GX_GameManager>(&gm);
        pedestrians_.clear();
    }
    if (pedestrians_.size() > gm.objList.size()) pedestrians_.resize(gm.objList.size());
    for (size_t i = 0; i < pedestrians_.size(); ++i) {
        Pedestrian& e = pedestrians_[i];
        engine::core::GameObject* go = gm.objList[i].get();
        if (e.object.get() == go && (e.follower || !go)) continue;
        e.object = go;
        e.follower = go ? go->getComponent<GX_Follower>() : nullptr;
    }
    for (size_t i = pedestrians_.size(); i < gm.objList.size(); ++i) {
        engine::core::GameObject* go = gm.objList[i].get();
        pedestrians_.push_back({go, go ? go->getComponent<GX_Follower>() : nullptr});
    }
    indexOf_.clear();
    indexed_ = 0;
    indexNewPedestrians(gm);
}

void BotBrain::indexNewPedestrians(const GX_GameManager& gm) {
    for (size_t i = pedestrians_.size(); i < gm.objList.size(); ++i) {
        engine::core::GameObject* go = gm.objList[i].get();
        pedestrians_.push_back({go, go ? go->getComponent<GX_Follower>() : nullptr});
    }
    for (size_t i = indexed_; i < pedestrians_.size(); ++i) {
        if (const GX_Follower* f = pedestrians_[i].follower.get()) indexOf_[f] = static_cast<uint32_t>(i);
    }
    indexed_ = pedestrians_.size();
}

bool BotBrain::look(double t, BotSight& s) {
    GX_GameManager* gm = GX_GameManager::Instance.get();
    if (!gm || gm->data.empty() || !gm->data[0]) return false;
    const GX_GroupData& own = *gm->data[0];
    engine::core::GameObject* leader = own.groupLeader.get();
    if (!leader) return false;
    s.t = t;
    s.matchTime = t - matchStart_;
    s.position = flat(leader->transform().position());
    s.forward = flat(leader->transform().forward());
    if (glm::length(s.forward) > 1e-4f) s.forward = glm::normalize(s.forward);
    s.count = own.GroupCount;
    s.crowds.clear();
    s.prey.clear();

    // The screen as the labels' pointers judge it: a point is in view when it projects inside
    // the screen and in front of the camera, between its clip planes. The camera's matrices are
    // taken once for the whole look.
    const engine::render::Camera* cam = engine::render::Camera::main();
    const engine::core::Mat4 view = cam ? cam->viewMatrix() : engine::core::Mat4(1.0f);
    const engine::core::Mat4 projection = cam ? cam->projectionMatrix() : engine::core::Mat4(1.0f);
    const float nearClip = cam ? cam->nearClipPlane() : 0.0f, farClip = cam ? cam->farClipPlane() : 0.0f;
    auto inView = [&](const Vec3& world) {
        if (!cam) return false;
        const engine::core::Vec4 v = view * engine::core::Vec4(world, 1.0f);
        if (!(v.z > nearClip && v.z < farClip)) return false;
        const engine::core::Vec4 clip = projection * v;
        // In front of the camera w > 0, so inside the screen is |x| < w and |y| < w.
        return std::fabs(clip.x) < clip.w && std::fabs(clip.y) < clip.w;
    };
    const Vec3 eye = cam ? cam->transform().position() : Vec3(0.0f);
    // A building between the camera and a point hides it; the one that hides the leader turns
    // see-through, so whatever stands close to the leader is always seen.
    auto seen = [&](const Vec3& world) {
        if (!inView(world)) return false;
        if (distance(world, s.position) < 6.0f) return true;
        const Vec3 to = world - eye;
        const float len = glm::length(to);
        return len < 0.5f || !engine::physics::Physics::raycast(eye, to / len, len - 0.3f, kBlockers);
    };

    if (memory_.size() < gm->data.size()) memory_.resize(gm->data.size());
    for (size_t k = 1; k < gm->data.size(); ++k) {
        const auto& r = gm->data[k];
        if (!r || r->isDead) continue;
        const engine::core::GameObject* l = r->groupLeader.get();
        if (!l || !l->activeInHierarchy()) continue;
        BotSight::Crowd c;
        c.count = r->GroupCount;
        const Vec3 q = l->transform().position();
        c.inView = inView(q + Vec3(0.0f, 4.0f, 0.0f));  // where its label floats
        if (c.inView) memory_[k] = {flat(q), t};
        c.located = t - memory_[k].seenAt < kRecall;
        c.position = memory_[k].position;
        const Vec3 toward = flat(q) - s.position;
        const float len = glm::length(toward);
        c.bearing = len > 1e-3f ? toward / len : Vec3(0.0f);
        s.crowds.push_back(c);
    }

    // Pedestrians in view that contact would bring over: neutral ones, and members of groups
    // smaller than ours (their colour and their group's label say so). Only those the camera
    // draws can be on screen, so only the followers listed in view are tested, in the order of
    // the manager's list. Each is tested on its own across the workers (a pedestrian under a
    // parent afterwards, on this thread: its pose fills its parents' cached matrices). Where
    // the kept index of the manager's list no longer follows it, the whole list is looked up
    // again first, and a follower that is not in it is left out.
    const std::vector<GX_Follower*>& listed = FollowersInView::all();
    const Vec3 up(0.0f, 1.0f, 0.0f);
    // Where a follower stands in the manager's list, checked against that list: the kept
    // entry still holds this follower, on the object the list holds there.
    auto indexOf = [&](const GX_Follower* f, uint32_t& index) {
        const auto it = indexOf_.find(f);
        if (it == indexOf_.end()) return false;
        const Pedestrian& e = pedestrians_[it->second];
        if (e.follower.get() != f || e.object.get() != gm->objList[it->second].get() || &f->gameObject() != e.object.get()) {
            return false;
        }
        index = it->second;
        return true;
    };
    // The order only matters for those seen, so only they are placed in the list.
    auto test = [&](const GX_Follower* f, Candidate& c, bool strict) {
        c.state = Candidate::Out;
        // The follower's own fields first: they spare the object and transform of those no
        // contact would bring over.
        const bool takeable = !f->isFollowingLeader ||
                              (f->data && f->data->groupId != own.groupId && f->data->GroupCount < own.GroupCount);
        if (!takeable || !f->gameObject().activeInHierarchy()) return;
        if (f->transform().parent()) {
            c.state = Candidate::Later;
            return;
        }
        c.position = f->transform().position();
        if (!seen(c.position + up)) return;
        if (indexOf(f, c.index)) {
            c.state = Candidate::Seen;
        } else if (strict) {
            c.state = Candidate::Lost;
        }
    };
    auto testAll = [&](bool strict) {
        candidates_.resize(listed.size());
        engine::core::Parallel::forRange(static_cast<uint32_t>(listed.size()), rayGrain(64), [&](uint32_t b, uint32_t e) {
            for (uint32_t i = b; i < e; ++i) test(listed[i], candidates_[i], strict);
        });
        bool followed = true;
        for (size_t i = 0; i < candidates_.size(); ++i) {
            Candidate& c = candidates_[i];
            if (c.state == Candidate::Lost) followed = false;
            if (c.state != Candidate::Later) continue;
            c.position = listed[i]->transform().position();
            c.state = Candidate::Out;
            if (!seen(c.position + up)) continue;
            if (indexOf(listed[i], c.index)) {
                c.state = Candidate::Seen;
            } else if (strict) {
                followed = false;
            }
        }
        return followed;
    };
    const bool kept = pedestriansOf_.get() == gm && pedestrians_.size() <= gm->objList.size();
    if (kept) indexNewPedestrians(*gm);
    if (!kept || !testAll(true)) {
        refreshPedestrians(*gm);
        testAll(false);
    }
    seen_.clear();
    for (const Candidate& c : candidates_) {
        if (c.state == Candidate::Seen) seen_.push_back(c);
    }
    std::sort(seen_.begin(), seen_.end(), [](const Candidate& a, const Candidate& b) { return a.index < b.index; });
    for (const Candidate& c : seen_) s.prey.push_back(flat(c.position));
    return true;
}

Vec3 BotBrain::heading(double t) {
    if (!look(t, sight_)) return Vec3(0.0f);
    return decide(sight_);
}

Vec3 BotBrain::decide(const BotSight& s) {
    return profile_ == BotProfile::Decent ? decent(s) : casual(s);
}

void BotBrain::preyDensity(const std::vector<Vec3>& prey) {
    // Each prey scores 1 - d/12 for every prey (itself too) closer than 6 m, summed in the
    // order of the list. Only those in the neighbouring cells of a 6 m grid are measured, and
    // they are summed back in list order, so the sums are the same as over every pair.
    constexpr float kNear = 6.0f;
    constexpr float kCell = kNear + 0.01f;  // a margin over the rounding of the differences
    constexpr int64_t kRow = int64_t(1) << 24;
    const size_t n = prey.size();
    density_.assign(n, 0.0f);
    auto cellOf = [&](float v) { return static_cast<int64_t>(std::floor(v / kCell)); };
    cells_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        cells_[i] = {cellOf(prey[i].z) * kRow + cellOf(prey[i].x), static_cast<uint32_t>(i)};
    }
    std::sort(cells_.begin(), cells_.end(),
              [](const Cell& a, const Cell& b) { return a.key < b.key || (a.key == b.key && a.index < b.index); });
    engine::core::Parallel::forRange(static_cast<uint32_t>(n), 64, [&](uint32_t b, uint32_t e) {
        thread_local std::vector<std::pair<uint32_t, float>> near;  // (prey, distance)
        for (uint32_t i = b; i < e; ++i) {
            const Vec3& q = prey[i];
            const int64_t cx = cellOf(q.x), cz = cellOf(q.z);
            near.clear();
            for (int64_t row = cz - 1; row <= cz + 1; ++row) {
                const int64_t from = row * kRow + cx - 1, to = row * kRow + cx + 1;
                auto k = std::lower_bound(cells_.begin(), cells_.end(), from,
                                          [](const Cell& c, int64_t key) { return c.key < key; });
                for (; k != cells_.end() && k->key <= to; ++k) {
                    const Vec3& o = prey[k->index];
                    // The distance's own sum of squares, exact in double: 36 or more is 6 m or more.
                    const double dx = q.x - o.x, dz = q.z - o.z;
                    if (dx * dx + dz * dz >= static_cast<double>(kNear * kNear)) continue;
                    const float d = distance(q, o);
                    if (d < kNear) near.emplace_back(k->index, d);
                }
            }
            std::sort(near.begin(), near.end());
            float value = 0;
            for (const auto& [j, d] : near) value += 1.0f - d / 12.0f;
            density_[i] = value;
        }
    });
}

Vec3 BotBrain::decent(const BotSight& s) {
    const Vec3& p = s.position;
    const Vec3& forward = s.forward;
    if (s.t < escapeUntil_) return escapeDir_;
    if (pinned(s.t, p)) {
        // Back off whatever stops it: any open way but the one it was pressing into.
        escapeDir_ = openDirection(p, -forward + Vec3(forward.z, 0, -forward.x) * 0.7f);
        escapeUntil_ = s.t + 0.7;
        if (glm::length(escapeDir_) > 0) return escapeDir_;
    }

    // Bigger crowds close by, seen now or a moment ago: their followers would take ours, and
    // with nobody left their touch ends the match.
    Vec3 flee(0.0f);
    for (const BotSight::Crowd& c : s.crowds) {
        if (!c.located || c.count <= s.count) continue;
        const float d = distance(p, c.position);
        const float danger = 9.0f + crowdRadius(c.count);
        if (d < danger && d > 0.01f) flee += (p - c.position) / d * (1.0f - d / danger);
    }
    if (glm::length(flee) > 0.15f) {
        Vec3 d = openDirection(p, glm::normalize(flee));
        if (glm::length(d) > 0) return d;
    }

    // What is worth the way: empty leaders to end, smaller crowds to take, and pedestrians.
    Target best;
    auto consider = [&](const Vec3& at, float value) {
        // Keep away from where a bigger crowd stands.
        for (const BotSight::Crowd& c : s.crowds) {
            if (c.located && c.count > s.count && distance(at, c.position) < 6.0f + crowdRadius(c.count)) return;
        }
        const float score = value / (distance(p, at) + 10.0f);
        if (score > best.score) best = {at, score, true};
    };
    for (const BotSight::Crowd& c : s.crowds) {
        if (!c.inView || c.count >= s.count) continue;
        // An empty leader falls to a touch once its first seconds are over.
        const float value = static_cast<float>(c.count) * 0.8f + (c.count <= 0 && s.matchTime > kGrace ? 6.0f : 0.0f);
        if (value > 0) consider(c.position, value);
    }
    preyDensity(s.prey);
    for (size_t i = 0; i < s.prey.size(); ++i) consider(s.prey[i], density_[i]);
    if (best.valid) {
        Vec3 d = routeTo(p, best.position);
        if (glm::length(d) > 0) return d;
    }

    // Nothing worth it in view: sweep on along the streets to a node ahead, leaning toward the
    // pointers of crowds it can take.
    Vec3 lean(0.0f);
    for (const BotSight::Crowd& c : s.crowds) {
        if (c.count < s.count) lean += c.bearing * static_cast<float>(s.count - c.count);
    }
    if (glm::length(lean) > 1e-3f) lean = glm::normalize(lean);
    ensureGraph();
    float bestAhead = -kInf;
    Vec3 goal = p + forward * 20.0f;
    for (const Vec3& node : nodes_) {
        const float d = distance(p, node);
        if (d < 8.0f || d > 40.0f) continue;
        const Vec3 dir = flat(node - p) / d;
        const float ahead = glm::dot(dir, forward) + 1.5f * glm::dot(dir, lean) + 0.2f * static_cast<float>(random() % 3);
        if (ahead > bestAhead && clear_(p, node)) {
            bestAhead = ahead;
            goal = node;
        }
    }
    return routeTo(p, goal);
}

Vec3 BotBrain::casual(const BotSight& s) {
    const Vec3& p = s.position;
    const Vec3& forward = s.forward;
    // Stopped against something: it notices a while later and picks another street.
    if (pinned(s.t, p) && glm::length(casualDir_) > 0) {
        const Vec3 axes[4] = {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)};
        Vec3 pick = axes[random() % 4];
        if (glm::dot(pick, forward) > 0.7f) pick = -pick;
        casualDir_ = pick;
        casualNextLook_ = s.t + 1.0 + static_cast<double>(random() % 20) / 10.0;
        return casualDir_;
    }
    if (s.t < casualNextLook_ && glm::length(casualDir_) > 0) return casualDir_;
    // Now and then it looks up: mostly it heads straight for the bunch of pedestrians in view
    // that catches its eye, without a thought for the blocks in between or the crowds about.
    casualNextLook_ = s.t + 1.5 + static_cast<double>(random() % 20) / 10.0;
    if (random() % 4 == 0 && glm::length(casualDir_) > 0) return casualDir_;
    float best = 0;
    Vec3 goal(0.0f);
    for (const Vec3& q : s.prey) {
        const float dq = distance(p, q);
        if (dq <= 3.0f || dq >= 35.0f) continue;
        float value = 0;
        for (const Vec3& o : s.prey) value += distance(q, o) < 6.0f ? 1.0f : 0.0f;
        const float score = value / (dq + 10.0f);
        if (score > best) {
            best = score;
            goal = q;
        }
    }
    if (best > 0) {
        casualDir_ = glm::normalize(flat(goal - p));
    } else if (glm::length(casualDir_) < 1e-3f) {
        casualDir_ = forward;
    }
    return casualDir_;
}

}  // namespace game
