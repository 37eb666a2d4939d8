#pragma once
// Static random-pick and timing helpers.

#include <functional>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine::physics {
class BoxCollider;
}

namespace game {

class GX_AceHelper {
public:
    // Uniform index in [0, count); 0 for an empty collection (callers check the size).
    static int GetRandomNumberFromArray(const std::vector<engine::core::Ref<engine::core::GameObject>>& array);
    static int GetRandomNumberFromArray(const std::vector<engine::core::Ref<engine::core::Transform>>& list);
    static int GetRandomNumberFromArray(const std::vector<engine::core::Transform*>& list);

    // Forward Fisher-Yates shuffle in place.
    static void randomizeList(std::vector<engine::core::Ref<engine::core::GameObject>>& list);

    // A point inside the box: the box object's local position and scale and the box's
    // centre and size (rotation and parents play no part), drawn x, then y, then z.
    static engine::core::Vec3 GetRandomPointInBoxCollider(const engine::physics::BoxCollider& box);
    static engine::core::Vec3 GetRandomPointInBox(const engine::core::Transform& boxTransform,
                                                  const engine::core::Vec3& center, const engine::core::Vec3& size);

    // A routine for the caller to start: waits `time` seconds of game time, calls back once.
    static engine::core::Coroutine waitThenCallback(float time, std::function<void()> callback);
};

}  // namespace game
