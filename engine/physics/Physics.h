#pragma once
// Scene-wide physics queries and settings for game code, served by the running PhysicsSystem.
// Without one, queries find nothing and log that once.

#include <cstdint>
#include <limits>

#include "engine/core/Object.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine::core {
class Transform;
}

namespace engine::physics {

class Collider;

struct RaycastHit {
    engine::core::Ref<Collider> collider;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0;

    engine::core::Transform* transform() const;  // of the collider's object, or nullptr
};

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // Nearest collider entered by the ray on a layer in layerMask; trigger volumes only when
    // queriesHitTriggers is on (off by default). A collider holding the origin is not hit.
    static bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                        RaycastHit& hit);
    static bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                        uint32_t layerMask = kAllLayers);

    static void setLayerCollision(int a, int b, bool collide);
    static void ignoreLayerCollision(int a, int b, bool ignore = true) { setLayerCollision(a, b, !ignore); }
    static bool getIgnoreLayerCollision(int a, int b);

    static bool queriesHitTriggers();
    static void setQueriesHitTriggers(bool on);
};

}  // namespace engine::physics
