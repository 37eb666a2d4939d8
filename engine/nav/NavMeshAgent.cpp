/*
 * Keeps an agent's movement settings and carries its requests to the navigation world it is
 * registered with. Enabling registers it with the current NavSystem; disabling or destroying it
 * takes it out again. Setters store into params_ whether or not the agent is registered, then pass
 * the value on if world() returns a world. Queries go through world() as well and fall back to a
 * neutral answer without one. A handle is meaningful only in the system whose id is in systemId_,
 * so the two are checked together before handle_ is used.
 */
#include "engine/nav/NavMeshAgent.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/nav/NavSystem.h"

namespace engine::nav {

// Only the settings are copied. handle_, systemId_ and systemIndex_ keep their defaults, so the
// copy starts unregistered and cannot steer or unregister the original's agent.
NavMeshAgent::NavMeshAgent(const NavMeshAgent& other) : BehaviourOf<NavMeshAgent>(other), params_(other.params_) {}

NavMeshAgent::~NavMeshAgent() { unregister(); }

NavWorld* NavMeshAgent::world() const {
    NavSystem* s = NavSystem::current();
    // After one system has been replaced by another, the ids differ and the old handle is never
    // looked up in the new world.
    if (!s || systemId_ == 0 || s->id_ != systemId_) return nullptr;
    // Runs before the world is handed out, so the caller works from the transform's present place.
    // This is why even a const query may update navigation state.
    s->follow(*this);
    return &s->world_;
}

void NavMeshAgent::unregister() {
    NavSystem* s = NavSystem::current();
    if (s && systemId_ != 0 && s->id_ == systemId_) s->unregisterAgent(*this);
    // Cleared even when the system is gone or replaced. A second call, such as the destructor's
    // after onDisable, then does nothing.
    systemId_ = 0;
}

void NavMeshAgent::onEnable() {
    NavSystem* s = NavSystem::current();
    // Already registered here, so a second registration is avoided. An id left from an earlier
    // system does not match and falls through to register anew.
    if (s && systemId_ == s->id_) return;
    if (!s) {
        core::Debug::logError("NavMeshAgent on \"" + gameObject().name() +
                              "\": no navigation system is installed; the agent cannot move");
        return;
    }
    s->registerAgent(*this);
}

void NavMeshAgent::onDisable() { unregister(); }

void NavMeshAgent::setSpeed(float v) {
    // Must compare before params_ is overwritten. Writing it as a negated equality makes NaN count
    // as a change.
    if (!(v == params_.speed)) countMotionChange();
    params_.speed = v;
    if (NavWorld* w = world()) w->setSpeed(handle_, v);
}

void NavMeshAgent::setAcceleration(float v) {
    if (!(v == params_.acceleration)) countMotionChange();
    params_.acceleration = v;
    if (NavWorld* w = world()) w->setAcceleration(handle_, v);
}

void NavMeshAgent::setMotion(float speed, float acceleration) {
    const bool newSpeed = !(speed == params_.speed);
    const bool newAcceleration = !(acceleration == params_.acceleration);
    // Returns before world(), so a pass that sets unchanged values on many agents pays for two
    // comparisons each and no look-up.
    if (!newSpeed && !newAcceleration) return;
    params_.speed = speed;
    params_.acceleration = acceleration;
    if (NavWorld* w = world()) {
        if (newSpeed) w->setSpeed(handle_, speed);
        if (newAcceleration) w->setAcceleration(handle_, acceleration);
    }
}

void NavMeshAgent::setAngularSpeed(float v) {
    params_.angularSpeed = v;
    if (NavWorld* w = world()) w->setAngularSpeed(handle_, v);
}

void NavMeshAgent::setRadius(float v) {
    params_.radius = v;
    if (NavWorld* w = world()) w->setRadius(handle_, v);
}

void NavMeshAgent::setStoppingDistance(float v) {
    params_.stoppingDistance = v;
    if (NavWorld* w = world()) w->setStoppingDistance(handle_, v);
}

void NavMeshAgent::setUpdateRotation(bool on) {
    // Without this return, repeating true would reset the agent's rotation from the transform on
    // each call.
    if (on == params_.updateRotation) return;
    params_.updateRotation = on;
    if (NavWorld* w = world()) {
        w->setUpdateRotation(handle_, on);
        if (on) w->setRotation(handle_, transform().rotation());  // turn on from the current facing
    }
}

void NavMeshAgent::setAvoidancePriority(int v) {
    params_.avoidancePriority = std::clamp(v, 0, 99);
    if (NavWorld* w = world()) w->setAvoidancePriority(handle_, v);
}

bool NavMeshAgent::setDestination(const Vec3& destination) {
    NavWorld* w = world();
    if (w) NavSystem::current()->syncMovingTargets();  // a leader may have moved since the last frame
    return w && w->setDestination(handle_, destination);
}

void NavMeshAgent::beginRequests() {
    // What every setDestination does first, done once for all the marks that follow.
    if (NavSystem* s = NavSystem::current()) s->syncMovingTargets();
}

NavWorld::DestinationMark NavMeshAgent::markDestination(const Vec3& destination) {
    NavWorld* w = world();
    // Without a world the mark carries 0 as its second value, so a pass over many agents still
    // gets one mark for each.
    return w ? w->markDestination(handle_, destination) : NavWorld::DestinationMark{handle_, 0};
}

bool NavMeshAgent::fileRequest(const NavWorld::DestinationMark& mark) {
    NavSystem* s = NavSystem::current();
    return s && s->world_.fileRequest(mark);
}

Vec3 NavMeshAgent::destination() const {
    const NavWorld* w = world();
    return w ? w->destination(handle_) : transform().position();
}

void NavMeshAgent::resetPath() {
    if (NavWorld* w = world()) w->resetPath(handle_);
}

bool NavMeshAgent::warp(const Vec3& position) {
    NavWorld* w = world();
    if (!w) return false;
    const bool on = w->warp(handle_, position);
    // With no mesh point to stand on, the object still goes to the requested position, though the
    // result is false.
    if (!on) transform().setPosition(position);
    NavSystem::current()->place(*this);  // world() guarantees it is the one holding handle_
    return on;
}

bool NavMeshAgent::hasPath() const {
    const NavWorld* w = world();
    return w && w->hasPath(handle_);
}

bool NavMeshAgent::pathPending() const {
    const NavWorld* w = world();
    return w && w->pathPending(handle_);
}

bool NavMeshAgent::isPathStale() const {
    const NavWorld* w = world();
    return w && w->isPathStale(handle_);
}

bool NavMeshAgent::isOnNavMesh() const {
    const NavWorld* w = world();
    return w && w->isOnNavMesh(handle_);
}

Vec3 NavMeshAgent::velocity() const {
    const NavWorld* w = world();
    return w ? w->velocity(handle_) : Vec3(0.0f);
}

float NavMeshAgent::remainingDistance() const {
    const NavWorld* w = world();
    // Zero also means "not registered", so it does not prove arrival on its own.
    return w ? w->remainingDistance(handle_) : 0.0f;
}

void NavMeshAgent::deserialize(const core::Json& data, core::SceneLoader& loader) {
    // Loading fills a copy that starts from the current settings, so a field the loader leaves
    // untouched keeps its value and params_ changes in one step at the end.
    NavAgentParams p = params_;
    loader.get(data, "speed", p.speed);
    loader.get(data, "acceleration", p.acceleration);
    loader.get(data, "angularSpeed", p.angularSpeed);
    loader.get(data, "radius", p.radius);
    loader.get(data, "stoppingDistance", p.stoppingDistance);
    loader.get(data, "updateRotation", p.updateRotation);
    loader.get(data, "avoidancePriority", p.avoidancePriority);
    if (p.avoidancePriority < 0 || p.avoidancePriority > 99) {
        const int clamped = std::clamp(p.avoidancePriority, 0, 99);
        core::Debug::logWarning("NavMeshAgent on \"" + gameObject().name() + "\": avoidancePriority " +
                                std::to_string(p.avoidancePriority) + " is outside 0..99; using " +
                                std::to_string(clamped));
        p.avoidancePriority = clamped;
    }
    // Compared while params_ still holds the old values. One count covers both fields, since
    // readers of motionChanges() look only for a difference.
    if (!(p.speed == params_.speed) || !(p.acceleration == params_.acceleration)) countMotionChange();
    params_ = p;
}

}  // namespace engine::nav
