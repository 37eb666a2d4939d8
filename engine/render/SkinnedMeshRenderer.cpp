#include "engine/render/SkinnedMeshRenderer.h"

#include "engine/core/SceneLoader.h"

namespace engine::render {

SkinnedMeshRenderer::SkinnedMeshRenderer() { setLocalBounds(humanoidBounds()); }

Bounds SkinnedMeshRenderer::humanoidBounds() { return Bounds({0, 0.9f, 0}, {0.6f, 1.8f, 0.6f}); }

void SkinnedMeshRenderer::deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) {
    loader.get(data, "character", character_);
    if (character_.empty()) loader.fail("field \"character\" must not be empty");
    loader.get(data, "tint", tint_);
    Renderer::deserialize(data, loader);
}

}  // namespace engine::render
