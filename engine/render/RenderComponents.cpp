/*
 * Ties the type names used in scene data to the render classes: components are registered by
 * class, materials through a function that builds them from JSON.
 */
#include "engine/render/RenderComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine::render {

void registerRenderComponents() {
    using engine::core::ComponentRegistry;
    ComponentRegistry::add<MeshRenderer>("MeshRenderer");
    ComponentRegistry::add<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    ComponentRegistry::add<Camera>("Camera");
    ComponentRegistry::add<Animator>("Animator");
    ComponentRegistry::add<ParticleSystem>("ParticleSystem");
    // A failed fromJson() passes through as a null pointer with error set; on success the caller
    // owns the material as a plain Object.
    engine::core::AssetRegistry::add("Material", [](const engine::core::Json& data, std::string& error) {
        return std::unique_ptr<engine::core::Object>(Material::fromJson(data, error));
    });
}

}  // namespace engine::render
