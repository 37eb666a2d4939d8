/*
 * Point, overlap, growth and transform operations on a centre-and-size box, with corners or half
 * sizes worked out afresh in each call.
 */
#include "engine/render/Bounds.h"

#include <cmath>

namespace engine::render {

using engine::core::Vec3;

bool Bounds::contains(const Vec3& p) const {
    Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

bool Bounds::intersects(const Bounds& o) const {
    Vec3 d = glm::abs(center - o.center);
    Vec3 r = extents() + o.extents();
    return d.x <= r.x && d.y <= r.y && d.z <= r.z;
}

void Bounds::encapsulate(const Vec3& p) {
    Vec3 lo = glm::min(min(), p), hi = glm::max(max(), p);
    center = (lo + hi) * 0.5f;
    size = hi - lo;
}

Bounds Bounds::transformed(const engine::core::Mat4& m) const {
    Vec3 c = Vec3(m * engine::core::Vec4(center, 1.0f));
    Vec3 e = extents();
    Vec3 out(0);
    for (int row = 0; row < 3; ++row) {
        // Absolute entries add up each axis's furthest reach without visiting eight corners:
        // extents (1, 2, 3) turned 90 degrees about z become (2, 1, 3).
        out[row] = std::fabs(m[0][row]) * e.x + std::fabs(m[1][row]) * e.y + std::fabs(m[2][row]) * e.z;
    }
    return Bounds(c, out * 2.0f);
}

}  // namespace engine::render
