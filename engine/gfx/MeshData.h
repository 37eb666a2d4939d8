#pragma once
// Triangle meshes on the CPU, as the GPU takes them: flat-shaded low-poly parts with a bone
// index per vertex (0 for unskinned meshes) and a per-vertex colour whose alpha says how much
// of the instance's tint applies (1: fully tinted, 0: the vertex colour as is, e.g. eyes).
// Faces wind clockwise seen from outside, the front-face order of our left-handed world.

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine::gfx {

struct MeshVertex {
    engine::core::Vec3 position;
    engine::core::Vec3 normal;
    float bone = 0;
    engine::core::Vec4 color{1, 1, 1, 1};
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;

    // One flat triangle / quad with the face normal; corners given clockwise seen from the
    // side the face looks at.
    void addTriangle(const engine::core::Vec3& a, const engine::core::Vec3& b, const engine::core::Vec3& c,
                     float bone = 0, const engine::core::Vec4& color = {1, 1, 1, 1});
    void addQuad(const engine::core::Vec3& a, const engine::core::Vec3& b, const engine::core::Vec3& c,
                 const engine::core::Vec3& d, float bone = 0, const engine::core::Vec4& color = {1, 1, 1, 1});
    // A box between min and max.
    void addBox(const engine::core::Vec3& min, const engine::core::Vec3& max, float bone = 0,
                const engine::core::Vec4& color = {1, 1, 1, 1});
    // A prism of `sides` faces from the disc at `from` (radius r0) to the disc at `to`
    // (radius r1), with caps unless told otherwise; a radius of 0 closes that end to a point.
    void addPrism(const engine::core::Vec3& from, const engine::core::Vec3& to, float r0, float r1, int sides,
                  float bone = 0, const engine::core::Vec4& color = {1, 1, 1, 1}, float twist = 0, bool caps = true);
    // A faceted ball (latitude/longitude bands).
    void addBall(const engine::core::Vec3& center, const engine::core::Vec3& radii, int slices, int stacks,
                 float bone = 0, const engine::core::Vec4& color = {1, 1, 1, 1}, bool smooth = false);
    void append(const MeshData& other);

    size_t triangleCount() const { return indices.size() / 3; }
    // Box around every vertex.
    void bounds(engine::core::Vec3& min, engine::core::Vec3& max) const;
};

}  // namespace engine::gfx
