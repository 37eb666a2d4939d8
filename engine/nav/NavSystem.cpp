/*
 * Keeps the scene's transforms and the agents simulated in the NavWorld in agreement, in both
 * directions. Loading a scene builds or reuses a mesh, hands it to world_ and snaps the registered
 * agents onto it. Each onNavigation() brings path targets up to date, turns transforms moved by
 * game code into warps, steps the world and writes the new poses back. agents_, transforms_,
 * handles_ and written_ are parallel arrays with one row per agent, so they grow, shrink and swap
 * together. written_ remembers the last synchronised position and stamp, which is how a move by
 * hand is told from the system's own write.
 */
#include "engine/nav/NavSystem.h"
#include "engine/nav/NavScratch.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/FrameProfile.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Parallel.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavMeshSurface.h"

namespace engine::nav {

using core::Debug;

namespace {
// A transform further than this from where the system left it was moved by game code.
constexpr float kMovedByHand = 1e-3f;
constexpr uint32_t kNoIndex = ~0u;
}  // namespace

NavSystem::NavSystem(const NavWorldSettings& settings) : id_(nextId_++), world_(settings) {
    world_.setPathfindingIterationsPerFrame(budget_);
    current_ = this;
}

// Registered agents get system id 0, the value unregisterAgent() leaves too, so none keeps the id
// of a system that is gone. current_ is cleared only if it still points here: a system created
// later has taken it over and must stay current.
NavSystem::~NavSystem() {
    for (NavMeshAgent* a : agents_) a->systemId_ = 0;
    if (current_ == this) current_ = nullptr;
}

void NavSystem::setPathfindingIterationsPerFrame(int iterations) {
    if (iterations < 1) {
        Debug::logWarning("NavSystem: the path-finding budget must be at least 1 iteration per frame; got " +
                          std::to_string(iterations) + ", using 1");
        iterations = 1;
    }
    budget_ = iterations;
    if (current_) current_->world_.setPathfindingIterationsPerFrame(iterations);
}

void NavSystem::onSceneLoaded() { buildNavMesh(); }

void NavSystem::onSceneUnloading() {
    world_.setMesh(nullptr);
    mesh_.reset();  // the cache keeps the last built mesh for a scene with the same geometry
    // Backwards, so erasing entry k shifts only entries already visited. Targets whose transform
    // is gone are dropped along with those of non-persistent objects; persistent ones keep their
    // id for the next scene.
    for (size_t k = targets_.size(); k-- > 0;) {
        core::Transform* t = targets_[k].transform.get();
        if (t && t->gameObject().isPersistent()) continue;
        world_.removeTarget(targets_[k].id);
        targets_.erase(targets_.begin() + std::ptrdiff_t(k));
        movingListed_ = false;
    }
}

void NavSystem::addPathTarget(core::Transform& target, bool moving) {
    for (const PathTarget& p : targets_)
        if (p.transform.get() == &target) return;
    PathTarget p;
    p.transform = &target;
    p.moving = moving;
    p.last = target.position();
    p.id = world_.addTarget(p.last, moving);
    targets_.push_back(p);
    // moving_ stores indices into targets_, so adding or erasing an entry makes that list stale;
    // it is rebuilt at the next syncMovingTargets().
    movingListed_ = false;
}

void NavSystem::removePathTarget(const core::Transform& target) {
    for (size_t k = 0; k < targets_.size(); ++k) {
        if (targets_[k].transform.get() != &target) continue;
        world_.removeTarget(targets_[k].id);
        targets_.erase(targets_.begin() + std::ptrdiff_t(k));
        movingListed_ = false;
        return;
    }
}

void NavSystem::syncTargets() {
    for (size_t k = targets_.size(); k-- > 0;) {
        PathTarget& p = targets_[k];
        const core::Transform* t = p.transform.get();
        if (!t) {
            world_.removeTarget(p.id);
            targets_.erase(targets_.begin() + std::ptrdiff_t(k));
            movingListed_ = false;
            continue;
        }
        // A fixed target keeps the position it was registered with, even if its transform moves:
        // the world files fixed targets under a key made from that position.
        if (p.moving) moveTarget(p, *t);
    }
}

void NavSystem::syncMovingTargets() {
    if (!movingListed_) {
        moving_.clear();
        for (uint32_t k = 0; k < targets_.size(); ++k)
            if (targets_[k].moving) moving_.push_back(k);
        movingListed_ = true;
    }
    for (size_t m = moving_.size(); m-- > 0;) {
        PathTarget& p = targets_[moving_[m]];
        const core::Transform* t = p.transform.get();
        if (!t) {
            // Erasing shifts the indices still waiting in moving_, so this loop cannot go on.
            // syncTargets() also refreshes the remaining moving targets, so returning here skips
            // none.
            syncTargets();  // one is gone: the full pass drops it
            return;
        }
        moveTarget(p, *t);
    }
}

void NavSystem::moveTarget(PathTarget& p, const core::Transform& t) {
    const Vec3 now = t.position();
    // Compared exactly, without tolerance: the world recognises a destination as a target only
    // when the two positions are equal, so even a tiny move must be passed on.
    if (now != p.last) {
        p.last = now;
        world_.moveTarget(p.id, now);
    }
}

void NavSystem::onEndOfFrame() {
    // Targets destroyed this frame leave before the next frame's game code asks for paths
    // (between frames only the moving ones are looked at).
    syncTargets();
}

bool NavSystem::buildNavMesh() {
    core::Scene& scene = core::activeScene();
    const std::vector<NavMeshSurface*> surfaces = scene.findObjectsOfType<NavMeshSurface>();
    std::shared_ptr<NavMesh> mesh;
    if (surfaces.empty()) {
        Debug::log("NavSystem: scene \"" + scene.name() +
                   "\" has no NavMeshSurface; navigation agents stay off the mesh");
    } else {
        NavGeometry geometry;
        // One mesh serves all surfaces, and the first surface found sets its build settings. The
        // others add their ground; differing agent dimensions only cause a warning.
        const NavBuildSettings& settings = surfaces.front()->settings;
        for (const NavMeshSurface* s : surfaces) {
            geometry.grounds.push_back(s->ground());
            const NavAgentDimensions& a = s->settings.agent;
            if (a.radius != settings.agent.radius || a.height != settings.agent.height ||
                a.maxClimb != settings.agent.maxClimb)
                Debug::logWarning("NavSystem: surface on \"" + s->gameObject().name() +
                                  "\" asks for other agent dimensions; the mesh uses those of \"" +
                                  surfaces.front()->gameObject().name() + "\"");
        }
        for (const NavMeshObstacle* o : scene.findObjectsOfType<NavMeshObstacle>()) geometry.boxes.push_back(o->box());
        if (cache_.mesh && cache_.geometry == geometry && cache_.settings == settings) {
            mesh = cache_.mesh;  // the same streets and buildings as the last build (a restart reloads the scene)
        } else {
            mesh = std::shared_ptr<NavMesh>(NavMeshBuilder::build(geometry, settings));
            cache_ = {geometry, settings, mesh};
        }
    }
    // The world holds a plain pointer, so it switches to the new mesh while mesh_ still owns the
    // old one; releasing that first could leave the pointer dangling. setMesh() also drops every
    // agent's path and snaps it afresh, hence the place() for each row.
    world_.setMesh(mesh.get());
    mesh_ = std::move(mesh);
    for (uint32_t k = 0; k < agents_.size(); ++k) place(k);
    return mesh_ != nullptr;
}

uint32_t NavSystem::indexOf(const NavMeshAgent& agent) const {
    const uint32_t i = agent.systemIndex_;
    return i < agents_.size() && agents_[i] == &agent ? i : kNoIndex;
}

void NavSystem::place(const NavMeshAgent& agent) {
    const uint32_t k = indexOf(agent);
    if (k != kNoIndex) place(k);
}

// Off the mesh the transform stays where game code put it, but readBack() still records it;
// otherwise follow() would see the same move again each frame.
void NavSystem::place(uint32_t k) {
    core::Transform& t = *transforms_[k];
    if (world_.isOnNavMesh(handles_[k])) t.setPosition(world_.position(handles_[k]));
    readBack(k);
}

void NavSystem::readBack(uint32_t k) {
    const core::Transform& t = *transforms_[k];
    const Vec3 p = t.position();  // a parent's transform may round what was written
    Written& w = written_[k];
    w.position = p;
    w.stamp = t.changeStamp();
    // atRoot permits the shortcut where an equal stamp alone means not moved. It is withheld from
    // children, whose world position also changes with a parent, and from NaN positions.
    w.atRoot = !t.parent() && !std::isnan(p.x) && !std::isnan(p.y) && !std::isnan(p.z);
    w.yawKnown = false;  // whatever turned it meanwhile is seen at the next write
}

void NavSystem::registerAgent(NavMeshAgent& agent) {
    core::Transform& t = agent.transform();
    // addAgent() snaps the position to the mesh, and place() at the end carries the result back to
    // the transform. That call needs all four rows pushed, since it reads the handle and fills
    // written_. The rotation is handed over separately because a new agent starts with yaw 0.
    agent.handle_ = world_.addAgent(t.position(), agent.params_);
    world_.setRotation(agent.handle_, t.rotation());
    agent.systemId_ = id_;
    agent.systemIndex_ = uint32_t(agents_.size());
    engine::core::roomForOneMore(agents_);
    engine::core::roomForOneMore(transforms_);
    engine::core::roomForOneMore(handles_);
    engine::core::roomForOneMore(written_);
    agents_.push_back(&agent);
    transforms_.push_back(&t);
    handles_.push_back(agent.handle_);
    written_.emplace_back();
    place(agent.systemIndex_);
}

void NavSystem::unregisterAgent(NavMeshAgent& agent) {
    world_.removeAgent(agent.handle_);
    const uint32_t i = indexOf(agent);
    if (i != kNoIndex) {
        // The last row fills the gap, so the arrays stay dense: removing row 2 of 5 moves row 4 to
        // 2. The moved agent learns its index before the pops, because when i is the last row,
        // agents_[i] no longer exists afterwards.
        agents_[i] = agents_.back();
        transforms_[i] = transforms_.back();
        handles_[i] = handles_.back();
        written_[i] = written_.back();
        agents_[i]->systemIndex_ = i;
        agents_.pop_back();
        transforms_.pop_back();
        handles_.pop_back();
        written_.pop_back();
    }
    agent.systemId_ = 0;
    agent.handle_ = {};
}

void NavSystem::follow(const NavMeshAgent& agent) {
    const uint32_t k = indexOf(agent);
    if (k != kNoIndex) follow(k);
}

bool NavSystem::mayHaveMoved(uint32_t k) const {
    const core::Transform& t = *transforms_[k];
    const Written& w = written_[k];
    if (t.parent()) return true;  // its world position is left to follow() on the main thread
    if (w.atRoot && w.stamp == t.changeStamp()) return false;
    const Vec3 d = t.localPosition() - w.position;
    return glm::dot(d, d) > kMovedByHand * kMovedByHand;
}

bool NavSystem::inStep(const NavMeshAgent& agent) const {
    const uint32_t k = indexOf(agent);
    if (k == kNoIndex) return true;  // not this system's: follow() leaves it alone
    const core::Transform& t = *transforms_[k];
    if (t.parent()) return false;
    const Written& w = written_[k];
    if (w.atRoot && w.stamp == t.changeStamp()) return true;
    // The test follow() makes, for a root.
    const Vec3 d = t.localPosition() - w.position;
    return glm::dot(d, d) <= kMovedByHand * kMovedByHand;
}

void NavSystem::follow(uint32_t k) {
    const core::Transform& t = *transforms_[k];
    const Written& w = written_[k];
    if (w.atRoot && w.stamp == t.changeStamp() && !t.parent()) return;  // not moved since
    const Vec3 p = t.position();
    const Vec3 d = p - w.position;
    // Squared lengths: a shift of 0.0005 gives 2.5e-7, below 1e-6, and is left alone; 0.002 gives
    // 4e-6 and counts as a teleport.
    if (glm::dot(d, d) <= kMovedByHand * kMovedByHand) return;
    const NavAgentHandle h = handles_[k];
    // Asked before warp(), which clears both the path and the pending request. If the warp ends
    // off the mesh, setDestination() fails and the agent is left without a path.
    const bool replan = world_.hasPath(h) || world_.pathPending(h);
    const Vec3 goal = world_.destination(h);
    world_.warp(h, p);
    if (replan) world_.setDestination(h, goal);
    place(k);
}

void NavSystem::onNavigation(float dt) {
    using core::FrameProfile;
    static const int kCheckPhase = FrameProfile::id("navigation NavSystem: moved by hand");
    static const int kCrowdPhase = FrameProfile::id("navigation NavSystem: crowd update");
    static const int kWritePhase = FrameProfile::id("navigation NavSystem: write-back");
    std::optional<FrameProfile::Scope> part;
    if (FrameProfile::enabled()) part.emplace(kCheckPhase);
    syncTargets();
    // Which transforms game code moved is checked across the workers (reads only); those are
    // followed on the main thread in agent order, as one loop over all of them would.
    const auto n = uint32_t(agents_.size());
    const uint32_t chunks = std::clamp<uint32_t>(n / 1024, 1, 64);
    if (moved_.size() < chunks) moved_.resize(chunks);
    core::Parallel::forRange(chunks, 1, [&](uint32_t cb, uint32_t ce) {
        for (uint32_t c = cb; c < ce; ++c) {
            std::vector<uint32_t>& out = moved_[c];
            out.clear();
            // Consecutive ranges that cover each row once: with n = 5000 and 4 chunks, chunk 1
            // takes rows 1250 to 2499. The product is formed in 64 bits because n * c could
            // overflow 32.
            const auto b = uint32_t(uint64_t(n) * c / chunks), e = uint32_t(uint64_t(n) * (c + 1) / chunks);
            for (uint32_t k = b; k < e; ++k)
                if (mayHaveMoved(k)) out.push_back(k);
        }
    });
    for (uint32_t c = 0; c < chunks; ++c)
        for (const uint32_t k : moved_[c]) follow(k);
    if (part) part.emplace(kCrowdPhase);
    world_.update(dt);
    if (part) part.emplace(kWritePhase);
    // Each root agent writes only its own transform, so those split across workers; agents
    // under a parent are listed per chunk and placed after, on this thread, in row order.
    const uint32_t parts = std::clamp<uint32_t>(n / 256, 1, 256);
    if (nested_.size() < parts) nested_.resize(parts);
    core::Parallel::forRange(parts, 1, [&](uint32_t cb, uint32_t ce) {
        for (uint32_t c = cb; c < ce; ++c) {
            std::vector<uint32_t>& nested = nested_[c];
            nested.clear();
            const auto b = uint32_t(uint64_t(n) * c / parts), e = uint32_t(uint64_t(n) * (c + 1) / parts);
            for (uint32_t k = b; k < e; ++k) {
                core::Transform& t = *transforms_[k];
                if (t.parent()) {  // after the split: its world pose fills its parents' caches
                    nested.push_back(k);
                    continue;
                }
                Vec3 p;
                float yaw = 0;
                bool rotate = false;
                if (!world_.pose(handles_[k], p, yaw, rotate)) continue;
                Written& w = written_[k];
                // Untouched since the last write and the same yaw: the rotation there still holds.
                const bool sameTurn = w.yawKnown && w.yaw == yaw && w.stamp == t.changeStamp();
                // A root: world values are the local ones, so what is written is what reads back.
                t.setLocalPosition(p);
                if (rotate && !sameTurn) {
                    const Quat q = NavWorld::rotationOf(yaw);
                    if (t.localRotation() != q) t.setLocalRotation(q);  // most walk straight on
                    w.yaw = yaw;
                    w.yawKnown = true;
                }
                w.position = p;
                // Taken after both writes, so next frame the system's own changes are not mistaken
                // for a move by hand.
                w.stamp = t.changeStamp();
                w.atRoot = !std::isnan(p.x) && !std::isnan(p.y) && !std::isnan(p.z);
            }
        }
    });
    // Root agents are all written by now, so a nested agent under one of them is set against its
    // parent's new pose; placed earlier, it would be carried off by the parent's later move.
    for (uint32_t c = 0; c < parts; ++c)
        for (const uint32_t k : nested_[c]) {
            core::Transform& t = *transforms_[k];
            const NavAgentHandle h = handles_[k];
            if (!world_.isOnNavMesh(h)) continue;
            t.setPosition(world_.position(h));
            if (agents_[k]->params_.updateRotation) {
                const Quat q = world_.rotation(h);
                if (t.rotation() != q) t.setRotation(q);
            }
            readBack(k);
        }
}

}  // namespace engine::nav
