#pragma once
// Axis-aligned box (centre and size) used for renderer bounds and culling.

#include "engine/core/Math.h"

namespace engine::render {

struct Bounds {
    engine::core::Vec3 center{0, 0, 0};
    engine::core::Vec3 size{0, 0, 0};

    Bounds() = default;
    Bounds(const engine::core::Vec3& c, const engine::core::Vec3& s) : center(c), size(s) {}

    engine::core::Vec3 extents() const { return size * 0.5f; }
    engine::core::Vec3 min() const { return center - extents(); }
    engine::core::Vec3 max() const { return center + extents(); }
    bool contains(const engine::core::Vec3& p) const;
    bool intersects(const Bounds& other) const;
    void encapsulate(const engine::core::Vec3& p);

    // Axis-aligned box around this box carried through an affine matrix (rotation and
    // non-uniform scale included).
    Bounds transformed(const engine::core::Mat4& m) const;

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace engine::render
