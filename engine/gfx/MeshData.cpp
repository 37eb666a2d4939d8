/*
 * Appends primitive shapes to one growing vertex and index list. Flat faces get their own
 * vertices, so edges stay hard, while smooth balls share vertices across neighbouring faces.
 * Prisms and faceted balls go through addTriangle() and addQuad(), which derive the normal from
 * the corner order and drop faces without area. Each shape notes the vertex count before adding
 * its own, because indices are absolute within the mesh.
 */
#include "engine/gfx/MeshData.h"

#include <algorithm>
#include <cmath>

namespace engine::gfx {

using engine::core::Vec3;
using engine::core::Vec4;

namespace {
constexpr float kPi = 3.14159265358979f;

// Any two unit vectors perpendicular to axis (and to each other).
void basis(const Vec3& axis, Vec3& u, Vec3& v) {
    // Crossing with an almost parallel vector gives nearly zero, which cannot be normalized, so
    // steep axes use x as the reference. For an axis of +y this yields u = +z and v = +x.
    Vec3 ref = std::fabs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    u = glm::normalize(glm::cross(ref, axis));
    v = glm::cross(axis, u);
}
}  // namespace

void MeshData::addTriangle(const Vec3& a, const Vec3& b, const Vec3& c, float bone, const Vec4& color) {
    // The corner order sets both winding and normal: swapping two corners turns the face round in
    // both respects.
    Vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    // The length is twice the triangle's area. Leaving here avoids a division by zero and adds
    // neither vertices nor indices.
    if (len < 1e-12f) return;
    n /= len;
    uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.push_back({a, n, bone, color});
    vertices.push_back({b, n, bone, color});
    vertices.push_back({c, n, bone, color});
    indices.insert(indices.end(), {base, base + 1, base + 2});
}

void MeshData::addQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, float bone, const Vec4& color) {
    Vec3 n = glm::cross(b - a, c - a);
    // If a, b and c lie on one line, for instance because two of them coincide, the other half of
    // the quad supplies the normal.
    if (glm::length(n) < 1e-12f) n = glm::cross(c - a, d - a);
    float len = glm::length(n);
    if (len < 1e-12f) return;
    n /= len;
    uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.push_back({a, n, bone, color});
    vertices.push_back({b, n, bone, color});
    vertices.push_back({c, n, bone, color});
    vertices.push_back({d, n, bone, color});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void MeshData::addBox(const Vec3& lo, const Vec3& hi, float bone, const Vec4& color) {
    // Corners named by x (l/r), y (b/t), z (n: near -z, f: far +z).
    Vec3 lbn(lo.x, lo.y, lo.z), rbn(hi.x, lo.y, lo.z), ltn(lo.x, hi.y, lo.z), rtn(hi.x, hi.y, lo.z);
    Vec3 lbf(lo.x, lo.y, hi.z), rbf(hi.x, lo.y, hi.z), ltf(lo.x, hi.y, hi.z), rtf(hi.x, hi.y, hi.z);
    // These orders assume lo is below hi on each axis; exchanging them on one axis mirrors the box
    // and turns its faces inward.
    addQuad(lbn, ltn, rtn, rbn, bone, color);  // -z
    addQuad(rbf, rtf, ltf, lbf, bone, color);  // +z
    addQuad(lbf, ltf, ltn, lbn, bone, color);  // -x
    addQuad(rbn, rtn, rtf, rbf, bone, color);  // +x
    addQuad(ltn, ltf, rtf, rtn, bone, color);  // +y
    addQuad(lbn, rbn, rbf, lbf, bone, color);  // -y
}

void MeshData::addPrism(const Vec3& from, const Vec3& to, float r0, float r1, int sides, float bone, const Vec4& color,
                        float twist, bool caps) {
    Vec3 axis = to - from;
    float len = glm::length(axis);
    if (len < 1e-6f || sides < 3) return;
    axis /= len;
    Vec3 u, v;
    basis(axis, u, v);
    auto ring = [&](const Vec3& c, float r, int i) {
        // Twist counts in sides, not radians: 0.5 on a prism of 4 sides turns it by 45 degrees.
        float a = (static_cast<float>(i) + twist) * 2.0f * kPi / static_cast<float>(sides);
        return c + (u * std::cos(a) + v * std::sin(a)) * r;
    };
    for (int i = 0; i < sides; ++i) {
        Vec3 a0 = ring(from, r0, i), a1 = ring(from, r0, i + 1);
        Vec3 b0 = ring(to, r1, i), b1 = ring(to, r1, i + 1);
        // An end of radius 0 is a single point, so each side becomes a triangle. If both radii are
        // 0, the triangles have no area and addTriangle() drops them.
        if (r0 <= 0) {
            addTriangle(from, b1, b0, bone, color);
        } else if (r1 <= 0) {
            addTriangle(a0, a1, to, bone, color);
        } else {
            addQuad(a0, a1, b1, b0, bone, color);
        }
    }
    // Caps as fans sharing their corners.
    auto cap = [&](const Vec3& c, float r, const Vec3& n, bool reverse) {
        if (r <= 0) return;
        auto base = static_cast<uint32_t>(vertices.size());
        // The cap has its own rim vertices because its normal differs from those of the sides.
        vertices.push_back({c, n, bone, color});
        for (int i = 0; i < sides; ++i) vertices.push_back({ring(c, r, i), n, bone, color});
        for (int i = 0; i < sides; ++i) {
            uint32_t p = base + 1 + static_cast<uint32_t>(i);
            // The modulo closes the fan: with 6 sides the last triangle joins corner 5 to corner
            // 0.
            uint32_t q = base + 1 + static_cast<uint32_t>((i + 1) % sides);
            if (reverse) {
                indices.insert(indices.end(), {base, q, p});
            } else {
                indices.insert(indices.end(), {base, p, q});
            }
        }
    };
    if (!caps) return;
    // This cap faces against the axis, so its fan runs the other way round to keep the winding
    // clockwise from outside.
    cap(from, r0, -axis, true);
    cap(to, r1, axis, false);
}

void MeshData::addBall(const Vec3& c, const Vec3& radii, int slices, int stacks, float bone, const Vec4& color,
                       bool smooth) {
    if (slices < 3 || stacks < 2) return;
    auto dir = [&](int i, int j) {
        float theta = static_cast<float>(j) * kPi / static_cast<float>(stacks);  // 0 at the top
        float phi = static_cast<float>(i) * 2.0f * kPi / static_cast<float>(slices);
        return Vec3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
    };
    if (smooth) {
        // One shared vertex per grid point, normals of the ellipsoid.
        auto base = static_cast<uint32_t>(vertices.size());
        for (int j = 0; j <= stacks; ++j) {
            // The first column is repeated at i == slices, which is why at() steps by slices + 1
            // per row. A ball of 18 by 12 has 19 * 13 = 247 vertices.
            for (int i = 0; i <= slices; ++i) {
                Vec3 d = dir(i, j);
                // Dividing by the radii gives the true normal of a stretched ball, so no radius
                // may be 0 here.
                vertices.push_back({c + d * radii, glm::normalize(d / radii), bone, color});
            }
        }
        auto at = [&](int i, int j) { return base + static_cast<uint32_t>(j * (slices + 1) + i); };
        for (int j = 0; j < stacks; ++j) {
            for (int i = 0; i < slices; ++i) {
                // Seen from outside, (i, j) -> (i + 1, j) runs the other way round from +y.
                if (j != 0) indices.insert(indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                // At each pole a whole row falls on one point, so the triangle with two corners
                // there is skipped. That leaves 2 * slices * (stacks - 1) triangles, 396 for 18 by
                // 12.
                if (j != stacks - 1) indices.insert(indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
            }
        }
        return;
    }
    for (int j = 0; j < stacks; ++j) {
        for (int i = 0; i < slices; ++i) {
            Vec3 p00 = c + dir(i, j) * radii, p10 = c + dir(i + 1, j) * radii;
            Vec3 p01 = c + dir(i, j + 1) * radii, p11 = c + dir(i + 1, j + 1) * radii;
            // In the top band p00 and p10 coincide, in the bottom band p01 and p11, so one
            // triangle replaces the quad.
            if (j == 0) {
                addTriangle(p00, p11, p01, bone, color);
            } else if (j == stacks - 1) {
                addTriangle(p00, p10, p01, bone, color);
            } else {
                addQuad(p00, p10, p11, p01, bone, color);
            }
        }
    }
}

void MeshData::append(const MeshData& o) {
    uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), o.vertices.begin(), o.vertices.end());
    // Indices shift by the vertices already present: after 24 of them, an incoming 3 becomes 27.
    for (uint32_t i : o.indices) indices.push_back(base + i);
}

void MeshData::bounds(Vec3& lo, Vec3& hi) const {
    lo = Vec3(0);
    hi = Vec3(0);
    if (vertices.empty()) return;
    // Starting from a real vertex keeps the origin out of the box when the mesh lies away from it.
    // An empty mesh gives a zero box.
    lo = hi = vertices[0].position;
    for (const auto& v : vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
}

}  // namespace engine::gfx
