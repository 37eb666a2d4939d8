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
    // The six planes are tested four at a time, each lane with the same products and sums in
    // the same order as one plane alone, so the answer is the same as plane by plane.
    bool intersects(const engine::core::Vec3& center, const engine::core::Vec3& extents) const {
        const Lanes cx = splat(center.x), cy = splat(center.y), cz = splat(center.z);
        const Lanes ex = splat(extents.x), ey = splat(extents.y), ez = splat(extents.z);
        auto outside = [&](const PlaneGroup& p) {
            const Lanes d = ((p.nx * cx + p.ny * cy) + p.nz * cz) + p.w;
            const Lanes r = (p.ax * ex + p.ay * ey) + p.az * ez;
            return (d + r) < splat(0.0f);
        };
        static_assert(kGroups == 2);
        const LaneMask out = outside(groups_[0]) | outside(groups_[1]);
#if defined(__SSE__)
        return __builtin_ia32_movmskps(reinterpret_cast<Lanes>(out)) == 0;
#else
        return (out[0] | out[1] | out[2] | out[3]) == 0;
#endif
    }
    bool intersects(const Bounds& b) const { return intersects(b.center, b.extents()); }

    // xyz: unit inward normal, w: offset, so dot(n, p) + w >= 0 inside.
    const std::array<engine::core::Vec4, 6>& planes() const { return planes_; }

private:
    using Lanes = float __attribute__((vector_size(16)));
    using LaneMask = int __attribute__((vector_size(16)));
    static Lanes splat(float v) { return Lanes{v, v, v, v}; }
    // Planes by component, four to a group; the two spare lanes hold 0x + 0y + 0z + 1 >= 0,
    // which no box fails (a non-finite box gives NaN there, which fails no test either).
    struct PlaneGroup {
        Lanes nx, ny, nz, w;
        Lanes ax, ay, az;  // |n| of each plane, for the box radius
    };
    static constexpr size_t kGroups = 2;

    std::array<engine::core::Vec4, 6> planes_{};
    PlaneGroup groups_[kGroups]{};
};

}  // namespace engine::render
