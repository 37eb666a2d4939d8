/*
 * Loads a capsule from scene data: the shared collider settings first, then its radius and height.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/core/SceneLoader.h"

namespace engine::physics {

void CapsuleCollider::deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) {
    Collider::deserialize(data, loader);
    loader.get(data, "radius", radius_);
    loader.get(data, "height", height_);
}

}  // namespace engine::physics
