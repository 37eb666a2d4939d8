/*
 * Sets up a skinned character with a default model and bounds, and loads its model name, tint and
 * base renderer fields from scene data.
 */
#include "engine/render/SkinnedMeshRenderer.h"

#include "engine/core/SceneLoader.h"

namespace engine::render {

SkinnedMeshRenderer::SkinnedMeshRenderer() : character_(&engine::core::sharedText("humanoid")) {
    setLocalBounds(humanoidBounds());
}

Bounds SkinnedMeshRenderer::humanoidBounds() { return Bounds({0, 0.9f, 0}, {0.6f, 1.8f, 0.6f}); }

void SkinnedMeshRenderer::deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) {
    // Edits a copy, since the shared text is const; setCharacter() then only swaps the pointer.
    std::string character = *character_;
    loader.get(data, "character", character);
    if (character.empty()) loader.fail("field \"character\" must not be empty");
    else setCharacter(character);
    loader.get(data, "tint", tint_);
    Renderer::deserialize(data, loader);
}

}  // namespace engine::render
