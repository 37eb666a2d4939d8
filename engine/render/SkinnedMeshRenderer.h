#pragma once
// Draws an animated character: the character model by name, a tint, and humanoid bounds
// (0.6 x 1.8 x 0.6, standing on the object's origin). The pose comes from the Animator on
// the same object.

#include <string>
#include <string_view>

#include "engine/core/SharedText.h"

#include "engine/render/Renderer.h"

namespace engine::render {

class SkinnedMeshRenderer final : public engine::core::BehaviourOf<SkinnedMeshRenderer, Renderer> {
public:
    SkinnedMeshRenderer();

    const std::string& character() const { return *character_; }
    void setCharacter(std::string_view name) { character_ = &engine::core::sharedText(name); }
    const engine::core::Color& tint() const { return tint_; }
    void setTint(const engine::core::Color& c) { tint_ = c; }

    static Bounds humanoidBounds();

    // "character": "name", "tint": [r, g, b(, a)], plus the renderer fields.
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;

private:
    const std::string* character_;  // shared by every renderer of the same model
    engine::core::Color tint_{};
};

}  // namespace engine::render
