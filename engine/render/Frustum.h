#pragma once
// The six planes (left, right, bottom, top, near, far) of a view-projection, facing inwards,
// for box culling.

#include <array>
#include <cstddef>
#include <cmath>

#include "engine/core/Math.h"
#include "engine/render/Bounds.h"

namespace engine::render {

class Frustum {
public:
    Frustum() = default;
    // Planes of clip = m * world, with clip-space depth in [-w, w].
    static Frustum fromMatrix(const engine::core::Mat4& m);

    // False only when the box lies wholly outside one plane (conservative near the corners).
    bool intersects(const engine::core::Vec3& center, const engine::core::Vec3& extents) const {
        for (size_t i = 0; i < planes_.size(); ++i) {
            const engine::core::Vec4& p = planes_[i];
            const engine::core::Vec3& a = absNormals_[i];
            const float d = p.x * center.x + p.y * center.y + p.z * center.z + p.w;
            const float r = a.x * extents.x + a.y * extents.y + a.z * extents.z;
            if (d + r < 0) return false;
        }
        return true;
    }
    bool intersects(const Bounds& b) const { return intersects(b.center, b.extents()); }

    // xyz: unit inward normal, w: offset, so dot(n, p) + w >= 0 inside.
    const std::array<engine::core::Vec4, 6>& planes() const { return planes_; }

private:
    std::array<engine::core::Vec4, 6> planes_{};
    std::array<engine::core::Vec3, 6> absNormals_{};  // |xyz| of each plane, for the box radius
};

}  // namespace engine::render
