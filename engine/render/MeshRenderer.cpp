/*
 * Keeps a single table of the built-in meshes, each with a name and a box, and answers name, kind
 * and bounds lookups by scanning it. Choosing a mesh, in the constructor, setMesh() or
 * deserialize(), also replaces the renderer's local bounds with the box from the table.
 */
#include "engine/render/MeshRenderer.h"

#include <array>
#include <utility>

#include "engine/core/SceneLoader.h"

namespace engine::render {

using engine::core::Vec3;

namespace {

struct MeshInfo {
    MeshKind kind;
    const char* name;
    Vec3 center;
    Vec3 size;
};

// Center and full size in mesh space: the tree's box runs from 2.4 - 4.8 / 2 = 0 to 4.8 in y, so
// it stands on its origin.
constexpr std::array<MeshInfo, 11> kMeshes{{
    {MeshKind::Box, "box", {0, 0, 0}, {1, 1, 1}},
    {MeshKind::Plane, "plane", {0, 0, 0}, {10, 0, 10}},
    {MeshKind::Sphere, "sphere", {0, 0, 0}, {1, 1, 1}},
    {MeshKind::Capsule, "capsule", {0, 0, 0}, {1, 2, 1}},
    {MeshKind::Cylinder, "cylinder", {0, 0, 0}, {1, 2, 1}},
    {MeshKind::Quad, "quad", {0, 0, 0}, {1, 1, 0}},
    {MeshKind::Crown, "crown", {0, 0.175f, 0}, {0.5f, 0.35f, 0.5f}},
    {MeshKind::Marker, "marker", {0, 0.025f, 0}, {1, 0.05f, 1}},
    {MeshKind::Tree, "tree", {0, 2.4f, 0}, {2.6f, 4.8f, 2.6f}},
    {MeshKind::Lamp, "lamp", {0.45f, 2.5f, 0}, {1.2f, 5.0f, 0.4f}},
    {MeshKind::Bench, "bench", {0, 0.45f, 0}, {1.8f, 0.9f, 0.6f}},
}};

const MeshInfo& info(MeshKind kind) {
    for (const MeshInfo& m : kMeshes) {
        if (m.kind == kind) return m;
    }
    // A kind without a row falls back to the box, so the reference is valid for any value.
    return kMeshes[0];
}

}  // namespace

MeshRenderer::MeshRenderer() { setLocalBounds(meshBounds(mesh_)); }

void MeshRenderer::setMesh(MeshKind kind) {
    mesh_ = kind;
    setLocalBounds(meshBounds(kind));
}

const char* MeshRenderer::meshName(MeshKind kind) { return info(kind).name; }

// The match is exact and case-sensitive; out is left untouched when no name fits.
bool MeshRenderer::parseMesh(std::string_view name, MeshKind& out) {
    for (const MeshInfo& m : kMeshes) {
        if (name == m.name) {
            out = m.kind;
            return true;
        }
    }
    return false;
}

std::string MeshRenderer::meshNames() {
    std::string s;
    for (const MeshInfo& m : kMeshes) {
        if (!s.empty()) s += ", ";
        s += m.name;
    }
    return s;
}

Bounds MeshRenderer::meshBounds(MeshKind kind) {
    const MeshInfo& m = info(kind);
    return Bounds(m.center, m.size);
}

void MeshRenderer::deserialize(const engine::core::Json& data, engine::core::SceneLoader& loader) {
    std::string name = meshName(mesh_);
    loader.get(data, "mesh", name);
    MeshKind kind;
    if (!parseMesh(name, kind)) {
        loader.fail("field \"mesh\": unknown mesh \"" + name + "\" (known: " + meshNames() + ")");
        return;
    }
    // Must come before Renderer::deserialize(): setMesh() overwrites the local bounds, so in the
    // reverse order a "bounds" field from the scene would be lost.
    setMesh(kind);
    loader.get(data, "tint", tint_);
    Renderer::deserialize(data, loader);
}

}  // namespace engine::render
