#include "engine/physics/Rigidbody.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneLoader.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine::physics {

void Rigidbody::onEnable() {
    if (PhysicsSystem* s = PhysicsSystem::current()) s->rigidbodyChanged(gameObject(), nullptr);
}

void Rigidbody::onDisable() {
    // When the whole object goes, its colliders leave the world on their own.
    if (gameObject().isDestroyed() || !gameObject().activeInHierarchy()) return;
    if (PhysicsSystem* s = PhysicsSystem::current()) s->rigidbodyChanged(gameObject(), this);
}

void Rigidbody::deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) {
    loader.get(data, "isKinematic", isKinematic);
}

}  // namespace engine::physics
