/*
 * Loads a box from scene data: the shared collider settings first, then its size.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/SceneLoader.h"

namespace engine::physics {

void BoxCollider::deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) {
    Collider::deserialize(data, loader);
    loader.get(data, "size", size_);
}

}  // namespace engine::physics
