/*
 * Extracts normalized culling planes from a matrix, then copies them into the four-lane groups
 * that intersects() reads.
 */
#include "engine/render/Frustum.h"

#include <cmath>

namespace engine::render {

using engine::core::Vec3;
using engine::core::Vec4;

Frustum Frustum::fromMatrix(const engine::core::Mat4& m) {
    // Rows of m (glm stores columns).
    Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    Frustum f;
    // A point is inside when -w <= x <= w, so w + x >= 0 is the left plane and w - x >= 0 the
    // right; y and z follow suit.
    f.planes_ = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (Vec4& p : f.planes_) {
        float len = glm::length(Vec3(p));
        // Dividing the offset along with the normal leaves the plane where it was.
        if (len > 0) p /= len;
    }
    for (size_t i = 0; i < kGroups * 4; ++i) {
        PlaneGroup& g = f.groups_[i / 4];
        const size_t lane = i % 4;
        const Vec4 p = i < f.planes_.size() ? f.planes_[i] : Vec4(0, 0, 0, 1);
        g.nx[lane] = p.x;
        g.ny[lane] = p.y;
        g.nz[lane] = p.z;
        g.w[lane] = p.w;
        g.ax[lane] = std::fabs(p.x);
        g.ay[lane] = std::fabs(p.y);
        g.az[lane] = std::fabs(p.z);
    }
    return f;
}

}  // namespace engine::render
