#include "engine/physics/Prism.h"

#include <cmath>
#include <limits>
#include <utility>

namespace engine::physics {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kParallel = 1e-12f;
// A sweep counts a contact only when it heads into the surface by more than this cosine, so a
// circle resting against a wall slides along it instead of sticking.
constexpr float kApproach = 1e-5f;

// Clips [tNear, tFar] by the slab lo <= o + t*d <= hi; `entered` is set when the slab raises
// tNear, with the sign of the face's outward normal.
bool clipSlab(float o, float d, float lo, float hi, float& tNear, float& tFar, bool& entered, float& sign) {
    entered = false;
    if (std::fabs(d) < kParallel) return o >= lo && o <= hi;
    const float inv = 1.0f / d;
    float t1 = (lo - o) * inv, t2 = (hi - o) * inv;
    float faceSign = -1.0f;
    if (t1 > t2) {
        std::swap(t1, t2);
        faceSign = 1.0f;
    }
    if (t1 > tNear) {
        tNear = t1;
        entered = true;
        sign = faceSign;
    }
    if (t2 < tFar) tFar = t2;
    return tNear <= tFar;
}

// First t >= 0 at which p + t*d reaches distance R from the origin, for p outside that circle.
bool rayCircle(const Vec2& p, const Vec2& d, float R, float& t) {
    const float a = glm::dot(d, d);
    if (a < kParallel) return false;
    const float b = glm::dot(p, d);
    const float c = glm::dot(p, p) - R * R;
    const float disc = b * b - a * c;
    if (disc < 0) return false;
    t = (-b - std::sqrt(disc)) / a;
    return t >= 0;
}

}  // namespace

bool Prism::raycast(const Vec3& o, const Vec3& d, float tMax, float& t, Vec3& normal) const {
    float tNear = -kInf, tFar = kInf;
    if (shape == ShapeKind::Box) {
        const Vec2 lo = toLocal({o.x, o.z});
        const Vec2 ld = dirToLocal({d.x, d.z});
        int axis = -1;
        float axisSign = 0;
        bool entered = false;
        float sign = 0;
        if (!clipSlab(lo.x, ld.x, -hx, hx, tNear, tFar, entered, sign)) return false;
        if (entered) {
            axis = 0;
            axisSign = sign;
        }
        if (!clipSlab(o.y, d.y, y0, y1, tNear, tFar, entered, sign)) return false;
        if (entered) {
            axis = 1;
            axisSign = sign;
        }
        if (!clipSlab(lo.y, ld.y, -hz, hz, tNear, tFar, entered, sign)) return false;
        if (entered) {
            axis = 2;
            axisSign = sign;
        }
        if (axis < 0 || tNear < 0 || tNear > tMax) return false;
        t = tNear;
        if (axis == 1) {
            normal = Vec3(0, axisSign, 0);
        } else {
            const Vec2 w = dirToWorld(axis == 0 ? Vec2(axisSign, 0) : Vec2(0, axisSign));
            normal = Vec3(w.x, 0, w.y);
        }
        return true;
    }

    const Vec2 p(o.x - cx, o.z - cz), d2(d.x, d.z);
    bool side = false;
    const float a = glm::dot(d2, d2);
    if (a < kParallel) {
        if (glm::dot(p, p) > r * r) return false;
    } else {
        const float b = glm::dot(p, d2);
        const float c2 = glm::dot(p, p) - r * r;
        const float disc = b * b - a * c2;
        if (disc < 0) return false;
        const float sq = std::sqrt(disc);
        tNear = (-b - sq) / a;
        tFar = (-b + sq) / a;
        side = true;
    }
    bool entered = false;
    float sign = 0;
    if (!clipSlab(o.y, d.y, y0, y1, tNear, tFar, entered, sign)) return false;
    if (entered) side = false;
    if (!(tNear >= 0) || tNear > tMax) return false;
    t = tNear;
    if (side) {
        const Vec2 n = (p + d2 * t) / r;
        normal = Vec3(n.x, 0, n.y);
    } else {
        normal = Vec3(0, sign, 0);
    }
    return true;
}

float Prism::signedDistance(const Vec2& p, Vec2& outward) const {
    if (shape == ShapeKind::Circle) {
        const Vec2 v(p.x - cx, p.y - cz);
        const float len = glm::length(v);
        outward = len > 1e-9f ? v / len : Vec2(1, 0);
        return len - r;
    }
    const Vec2 q = toLocal(p);
    const float sx = q.x < 0 ? -1.0f : 1.0f, sz = q.y < 0 ? -1.0f : 1.0f;
    const float dx = std::fabs(q.x) - hx, dz = std::fabs(q.y) - hz;
    if (dx > 0 || dz > 0) {
        const Vec2 ext(dx > 0 ? dx : 0, dz > 0 ? dz : 0);
        const float len = glm::length(ext);
        outward = dirToWorld(Vec2(sx * ext.x, sz * ext.y) / len);
        return len;
    }
    outward = dirToWorld(dx > dz ? Vec2(sx, 0) : Vec2(0, sz));
    return dx > dz ? dx : dz;
}

bool Prism::sweepCircle(const Vec2& p, float radius, const Vec2& disp, float& t, Vec2& normal) const {
    const float len = glm::length(disp);
    if (len < 1e-9f) return false;
    const Vec2 dir = disp / len;

    Vec2 outward;
    if (signedDistance(p, outward) < radius) {
        if (glm::dot(dir, outward) >= -kApproach) return false;
        t = 0;
        normal = outward;
        return true;
    }

    if (shape == ShapeKind::Circle) {
        if (!rayCircle(Vec2(p.x - cx, p.y - cz), disp, r + radius, t) || t > 1) return false;
        normal = (Vec2(p.x - cx, p.y - cz) + disp * t) / (r + radius);
        return glm::dot(dir, normal) < -kApproach;
    }

    // Box: the swept circle's centre against the box grown by the radius with rounded corners.
    const Vec2 lp = toLocal(p), ld = dirToLocal(disp);
    float tNear = -kInf, tFar = kInf;
    bool entered = false;
    float sign = 0;
    int axis = -1;
    float axisSign = 0;
    if (!clipSlab(lp.x, ld.x, -hx - radius, hx + radius, tNear, tFar, entered, sign)) return false;
    if (entered) {
        axis = 0;
        axisSign = sign;
    }
    if (!clipSlab(lp.y, ld.y, -hz - radius, hz + radius, tNear, tFar, entered, sign)) return false;
    if (entered) {
        axis = 1;
        axisSign = sign;
    }
    if (tNear > 1 || tFar < 0) return false;
    const float te = tNear > 0 ? tNear : 0;
    const Vec2 q = lp + ld * te;
    if (std::fabs(q.x) > hx && std::fabs(q.y) > hz) {
        const Vec2 corner(q.x > 0 ? hx : -hx, q.y > 0 ? hz : -hz);
        if (!rayCircle(lp - corner, ld, radius, t) || t > 1) return false;
        normal = dirToWorld((lp + ld * t - corner) / radius);
    } else if (tNear < 0) {
        // Already on the grown box's face (the test above saw it a rounding error outside):
        // which slab was entered last says nothing here, the face it touches does.
        Vec2 outward;
        signedDistance(p, outward);
        t = 0;
        normal = outward;
    } else {
        if (axis < 0) return false;
        t = te;
        normal = dirToWorld(axis == 0 ? Vec2(axisSign, 0) : Vec2(0, axisSign));
    }
    return glm::dot(dir, normal) < -kApproach;
}

}  // namespace engine::physics
