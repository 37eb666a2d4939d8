/*
 * Connects a collider to the physics system that holds its body. Enabling adds it to the current
 * system, while disabling and destruction remove it from the one found by the stored id. Changed
 * settings reach that system through changed().
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneLoader.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace engine::physics {

using engine::core::Transform;

Collider::Collider(const Collider& other)
    : Behaviour(other),
      size_(other.size_),
      radius_(other.radius_),
      height_(other.height_),
      shape_(other.shape_),
      isTrigger_(other.isTrigger_),
      center_(other.center_) {}

Collider::~Collider() {
    if (PhysicsSystem* s = PhysicsSystem::byId(systemId_)) s->remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->parent()) {
        Rigidbody* rb = t->gameObject().getComponent<Rigidbody>();
        // A disabled Rigidbody does not end the search: the walk goes on to the parents, and an
        // enabled one further up is used.
        if (rb && rb->enabled()) return rb;
    }
    return nullptr;
}

PhysicsSystem* Collider::system() const { return PhysicsSystem::byId(systemId_); }

void Collider::changed() {
    // An id of 0 means no system holds this collider, so settings loaded before it is enabled need
    // no notice.
    if (systemId_ == 0) return;
    if (PhysicsSystem* s = system()) s->shapeChanged(*this);
}

bool Collider::inWorld() const {
    const PhysicsSystem* s = system();
    return s && s->owns(*this);
}

void Collider::onEnable() {
    if (PhysicsSystem* s = PhysicsSystem::current()) s->add(*this);
}

void Collider::onDisable() {
    if (PhysicsSystem* s = PhysicsSystem::byId(systemId_)) s->remove(*this);
}

void Collider::deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) {
    loader.get(data, "isTrigger", isTrigger_);
    loader.get(data, "center", center_);
    changed();
}

}  // namespace engine::physics
