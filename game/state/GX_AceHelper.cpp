/*
 * Stateless helpers for random picks, shuffling, points in a box and delayed calls. The random
 * ones all draw from the engine's shared Random, so the number and order of draws affect what
 * later callers get.
 */
#include "game/state/GX_AceHelper.h"

#include <utility>

#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"

namespace game {

using engine::core::Random;
using engine::core::Vec3;

int GX_AceHelper::GetRandomNumberFromArray(const std::vector<engine::core::Ref<engine::core::GameObject>>& array) {
    return Random::range(0, static_cast<int>(array.size()));
}

int GX_AceHelper::GetRandomNumberFromArray(const std::vector<engine::core::Ref<engine::core::Transform>>& list) {
    return Random::range(0, static_cast<int>(list.size()));
}

int GX_AceHelper::GetRandomNumberFromArray(const std::vector<engine::core::Transform*>& list) {
    return Random::range(0, static_cast<int>(list.size()));
}

void GX_AceHelper::randomizeList(std::vector<engine::core::Ref<engine::core::GameObject>>& list) {
    int count = static_cast<int>(list.size());
    for (int i = 0; i < count; ++i) {
        // The draw starts at i, not 0, so places already settled are left alone and an element may
        // stay where it is.
        int r = Random::range(i, count);
        std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(r)]);
    }
}

Vec3 GX_AceHelper::GetRandomPointInBox(const engine::core::Transform& t, const Vec3& c, const Vec3& z) {
    Vec3 s = t.localScale();
    Vec3 p = t.localPosition();
    // Per axis, with position 10, scale 2, centre 1 and size 4: the middle is 12, the extent 8,
    // and the draw runs from 8 to 16.
    Vec3 m = p + Vec3(s.x * c.x, s.y * c.y, s.z * c.z);
    Vec3 e(s.x * z.x, s.y * z.y, s.z * z.z);
    float x = Random::range(m.x - e.x / 2, m.x + e.x / 2);
    float y = Random::range(m.y - e.y / 2, m.y + e.y / 2);
    float zz = Random::range(m.z - e.z / 2, m.z + e.z / 2);
    return Vec3(x, y, zz);
}

Vec3 GX_AceHelper::GetRandomPointInBoxCollider(const engine::physics::BoxCollider& box) {
    return GetRandomPointInBox(box.transform(), box.center(), box.size());
}

// Both parameters are taken by value, so the coroutine keeps its own copies across the wait.
engine::core::Coroutine GX_AceHelper::waitThenCallback(float time, std::function<void()> callback) {
    co_await engine::core::WaitForSeconds{time};
    if (callback) callback();
}

}  // namespace game
