#pragma once
// Draws one of the engine's built-in meshes with a material and a per-object tint. Setting
// the mesh resets the local bounds to that mesh's extent (scene data may override them).

#include <string>
#include <string_view>

#include "engine/render/Renderer.h"

namespace engine::render {

enum class MeshKind { Box, Plane, Sphere, Capsule, Cylinder, Quad, Crown, Marker, Tree, Lamp, Bench };

class MeshRenderer final : public engine::core::BehaviourOf<MeshRenderer, Renderer> {
public:
    MeshRenderer();

    MeshKind mesh() const { return mesh_; }
    void setMesh(MeshKind kind);
    const engine::core::Color& tint() const { return tint_; }
    void setTint(const engine::core::Color& c) { tint_ = c; }

    static const char* meshName(MeshKind kind);
    static bool parseMesh(std::string_view name, MeshKind& out);
    // Known names, for messages: "box, plane, ...".
    static std::string meshNames();
    // Extent of each mesh in its own space (unit box and sphere, 10 x 10 plane, 1 x 2 x 1
    // capsule and cylinder, 1 x 1 quad, crowns and ground markers sized for a character,
    // street props at their real size standing on their origin: tree, lamp, bench).
    static Bounds meshBounds(MeshKind kind);

    // "mesh": "box", "tint": [r, g, b(, a)], plus the renderer fields.
    void deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) override;

private:
    MeshKind mesh_ = MeshKind::Box;
    engine::core::Color tint_{};
};

}  // namespace engine::render
