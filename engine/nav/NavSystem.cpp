#include "engine/nav/NavSystem.h"

#include <cmath>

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
}  // namespace

NavSystem::NavSystem(const NavWorldSettings& settings) : id_(nextId_++), world_(settings) {
    world_.setPathfindingIterationsPerFrame(budget_);
    current_ = this;
}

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
    for (size_t k = targets_.size(); k-- > 0;) {
        core::Transform* t = targets_[k].transform.get();
        if (t && t->gameObject().isPersistent()) continue;
        world_.removeTarget(targets_[k].id);
        targets_.erase(targets_.begin() + std::ptrdiff_t(k));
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
}

void NavSystem::removePathTarget(const core::Transform& target) {
    for (size_t k = 0; k < targets_.size(); ++k) {
        if (targets_[k].transform.get() != &target) continue;
        world_.removeTarget(targets_[k].id);
        targets_.erase(targets_.begin() + std::ptrdiff_t(k));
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
            continue;
        }
        if (!p.moving) continue;
        const Vec3 now = t->position();
        if (now != p.last) {
            p.last = now;
            world_.moveTarget(p.id, now);
        }
    }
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
    world_.setMesh(mesh.get());
    mesh_ = std::move(mesh);
    for (NavMeshAgent* a : agents_) place(*a);
    return mesh_ != nullptr;
}

void NavSystem::place(const NavMeshAgent& agent) {
    core::Transform& t = agent.transform();
    if (world_.isOnNavMesh(agent.handle_)) t.setPosition(world_.position(agent.handle_));
    readBack(agent, t);
}

void NavSystem::readBack(const NavMeshAgent& agent, const core::Transform& t) {
    const Vec3 p = t.position();  // a parent's transform may round what was written
    agent.written_ = p;
    agent.writtenStamp_ = t.changeStamp();
    agent.writtenAtRoot_ = !t.parent() && !std::isnan(p.x) && !std::isnan(p.y) && !std::isnan(p.z);
}

void NavSystem::registerAgent(NavMeshAgent& agent) {
    core::Transform& t = agent.transform();
    agent.handle_ = world_.addAgent(t.position(), agent.params_);
    world_.setRotation(agent.handle_, t.rotation());
    agent.systemId_ = id_;
    agent.systemIndex_ = uint32_t(agents_.size());
    agents_.push_back(&agent);
    transforms_.push_back(&t);
    place(agent);
}

void NavSystem::unregisterAgent(NavMeshAgent& agent) {
    world_.removeAgent(agent.handle_);
    const uint32_t i = agent.systemIndex_;
    if (i < agents_.size() && agents_[i] == &agent) {
        agents_[i] = agents_.back();
        transforms_[i] = transforms_.back();
        agents_[i]->systemIndex_ = i;
        agents_.pop_back();
        transforms_.pop_back();
    }
    agent.systemId_ = 0;
    agent.handle_ = {};
}

void NavSystem::follow(const NavMeshAgent& agent) {
    const uint32_t i = agent.systemIndex_;
    follow(agent, i < agents_.size() && agents_[i] == &agent ? *transforms_[i] : agent.transform());
}

void NavSystem::follow(const NavMeshAgent& agent, const core::Transform& t) {
    if (agent.writtenAtRoot_ && agent.writtenStamp_ == t.changeStamp() && !t.parent()) return;  // not moved since
    const Vec3 p = t.position();
    const Vec3 d = p - agent.written_;
    if (glm::dot(d, d) <= kMovedByHand * kMovedByHand) return;
    const bool replan = world_.hasPath(agent.handle_) || world_.pathPending(agent.handle_);
    const Vec3 goal = world_.destination(agent.handle_);
    world_.warp(agent.handle_, p);
    if (replan) world_.setDestination(agent.handle_, goal);
    place(agent);
}

void NavSystem::onNavigation(float dt) {
    syncTargets();
    for (size_t k = 0; k < agents_.size(); ++k) follow(*agents_[k], *transforms_[k]);
    world_.update(dt);
    // Each root agent writes only its own transform, so those split across workers.
    core::Parallel::forRange(uint32_t(agents_.size()), 512, [this](uint32_t b, uint32_t e) {
        for (uint32_t k = b; k < e; ++k) {
            NavMeshAgent* a = agents_[k];
            if (!world_.isOnNavMesh(a->handle_)) continue;
            core::Transform& t = *transforms_[k];
            if (t.parent()) continue;  // after the split: its world pose fills its parents' caches
            const Vec3 p = world_.position(a->handle_);
            // A root: world values are the local ones, so what is written is what reads back.
            t.setLocalPosition(p);
            if (a->params_.updateRotation) {
                const Quat q = world_.rotation(a->handle_);
                if (t.localRotation() != q) t.setLocalRotation(q);  // most walk straight on
            }
            a->written_ = p;
            a->writtenStamp_ = t.changeStamp();
            a->writtenAtRoot_ = !std::isnan(p.x) && !std::isnan(p.y) && !std::isnan(p.z);
        }
    });
    for (size_t k = 0; k < agents_.size(); ++k) {
        NavMeshAgent* a = agents_[k];
        core::Transform& t = *transforms_[k];
        if (!t.parent() || !world_.isOnNavMesh(a->handle_)) continue;
        t.setPosition(world_.position(a->handle_));
        if (a->params_.updateRotation) {
            const Quat q = world_.rotation(a->handle_);
            if (t.rotation() != q) t.setRotation(q);
        }
        readBack(*a, t);
    }
}

}  // namespace engine::nav
