/*
 * Forwards static calls to PhysicsSystem::current(), the newest system still alive. systemFor does
 * the lookup and logs a missing system; callers then return false or do nothing.
 */
#include "engine/physics/Physics.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine::physics {

namespace {

PhysicsSystem* systemFor(const char* what) {
    PhysicsSystem* s = PhysicsSystem::current();
    // Once per stretch without a system, not once per call.
    static uint64_t reportedAt = ~0ull;
    // lastId changes only when a system is constructed, so after one report all calls stay silent
    // until another has come and gone. The starting value differs from the counter's initial 0, so
    // a call before the first system is reported too.
    if (!s && reportedAt != PhysicsSystem::lastId()) {
        reportedAt = PhysicsSystem::lastId();
        engine::core::Debug::logError(std::string("Physics.") + what +
                                      ": no physics system is running (add a PhysicsSystem to the engine)");
    }
    return s;
}

}  // namespace

engine::core::Transform* RaycastHit::transform() const {
    Collider* c = collider.get();
    return c ? &c->transform() : nullptr;
}

bool Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                      RaycastHit& hit) {
    PhysicsSystem* s = systemFor("raycast");
    // On a miss hit keeps its earlier contents, so read it only when this returns true.
    return s && s->raycast(origin, direction, maxDistance, layerMask, hit);
}

bool Physics::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask) {
    RaycastHit hit;
    return raycast(origin, direction, maxDistance, layerMask, hit);
}

void Physics::setLayerCollision(int a, int b, bool collide) {
    if (PhysicsSystem* s = systemFor("setLayerCollision")) s->world().layerCollision(a, b, collide);
}

bool Physics::getIgnoreLayerCollision(int a, int b) {
    PhysicsSystem* s = systemFor("getIgnoreLayerCollision");
    // Validity is tested before the negation: an out-of-range layer answers false, not "ignored".
    return s && LayerMatrix::valid(a) && LayerMatrix::valid(b) && !s->world().getLayerCollision(a, b);
}

bool Physics::queriesHitTriggers() {
    // Reads current() directly, so asking without a system logs nothing.
    PhysicsSystem* s = PhysicsSystem::current();
    return s && s->queriesHitTriggers();
}

void Physics::setQueriesHitTriggers(bool on) {
    if (PhysicsSystem* s = systemFor("setQueriesHitTriggers")) s->setQueriesHitTriggers(on);
}

}  // namespace engine::physics
