/*
 * Adds the physics components to ComponentRegistry, pairing a name with a C++ type for each.
 */
#include "engine/physics/PhysicsModule.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine::physics {

void registerPhysicsComponents() {
    using engine::core::ComponentRegistry;
    // The names are plain strings, separate from the types: renaming a class leaves its registered
    // name as it was, while editing a string changes the name scene files have to use.
    ComponentRegistry::add<BoxCollider>("BoxCollider");
    ComponentRegistry::add<SphereCollider>("SphereCollider");
    ComponentRegistry::add<CapsuleCollider>("CapsuleCollider");
    ComponentRegistry::add<CharacterController>("CharacterController");
    ComponentRegistry::add<Rigidbody>("Rigidbody");
    ComponentRegistry::add<PhysicsSettings>("PhysicsSettings");
}

}  // namespace engine::physics
