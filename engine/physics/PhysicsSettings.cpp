/*
 * Reads layer pairs and the trigger flag from scene data, then applies them through Physics on
 * waking. The system must already be running by then, as nothing here tries again.
 */
#include "engine/physics/PhysicsSettings.h"

#include <string>

#include "engine/core/Json.h"
#include "engine/core/SceneLoader.h"
#include "engine/physics/LayerMatrix.h"
#include "engine/physics/Physics.h"

namespace engine::physics {

void PhysicsSettings::awake() {
    // Only switches pairs off; a pair not listed keeps its current state.
    for (const auto& [a, b] : ignoreLayerCollisions) Physics::ignoreLayerCollision(a, b, true);
    Physics::setQueriesHitTriggers(queriesHitTriggers);
}

void PhysicsSettings::deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) {
    loader.get(data, "queriesHitTriggers", queriesHitTriggers);
    if (!loader.has(data, "ignoreLayerCollisions")) return;
    const auto& list = data["ignoreLayerCollisions"];
    if (!list.is_array()) {
        loader.fail("field \"ignoreLayerCollisions\" must be a list of [layer, layer] pairs");
        return;
    }
    // Reached only with a real list, so an absent field leaves the pairs alone.
    ignoreLayerCollisions.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& p = list[i];
        // Size and type are tested before the values are read. With [[1, 2], [3, 32]], entry 1
        // fails and (1, 2) stays stored.
        if (!p.is_array() || p.size() != 2 || !p[0].is_number_integer() || !p[1].is_number_integer() ||
            !LayerMatrix::valid(p[0].get<int>()) || !LayerMatrix::valid(p[1].get<int>())) {
            loader.fail("field \"ignoreLayerCollisions\" entry " + std::to_string(i) +
                        " must be a pair of layers from 0 to 31");
            return;
        }
        ignoreLayerCollisions.emplace_back(p[0].get<int>(), p[1].get<int>());
    }
}

}  // namespace engine::physics
