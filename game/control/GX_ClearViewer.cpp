/*
 * Casts a ray forward from its object each physics step and changes the "_Color" of the building
 * materials it meets. CurrentMat is the material just hit; OldMat carries it over to later steps
 * so that it can be made opaque again.
 */
#include "game/control/GX_ClearViewer.h"

#include <cstdint>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"
#include "game/control/GX_SteeringWheel.h"

namespace game {

using engine::core::Color;
using engine::physics::Physics;

namespace {
constexpr Color kFaded{1, 1, 1, 0.1f};
constexpr Color kOpaque{1, 1, 1, 1};
}  // namespace

void GX_ClearViewer::fixedUpdate() {
    // All layer bits set except bit 8, so objects on that layer don't block the ray.
    const uint32_t mask = ~(1u << kIgnoredLayer);
    engine::physics::RaycastHit hit;
    const engine::core::Transform& t = transform();
    if (Physics::raycast(t.position(), t.forward(), Physics::kInfinity, mask, hit)) {
        engine::physics::Collider* collider = hit.collider.get();
        if (!collider) return;
        engine::core::GameObject& object = collider->gameObject();
        if (!object.tagContains(kBuildingTag)) return;
        auto* renderer = object.getComponent<engine::render::Renderer>();
        if (!renderer) return;
        CurrentMat = &renderer->material();
        CurrentMat->setColor("_Color", kFaded);
        // The same building is usually hit step after step; without the comparison it would turn
        // opaque right after being faded.
        if (OldMat && OldMat != CurrentMat) OldMat->setColor("_Color", kOpaque);
        OldMat = CurrentMat;
        return;
    }
    // The ray met nothing. OldMat stays set, so this write repeats until another building is hit.
    if (OldMat) OldMat->setColor("_Color", kOpaque);
}

void registerControlExtrasComponents() {
    using engine::core::ComponentRegistry;
    ComponentRegistry::add<GX_SteeringWheel>("GX_SteeringWheel");
    ComponentRegistry::add<GX_ClearViewer>("GX_ClearViewer");
}

}  // namespace game
