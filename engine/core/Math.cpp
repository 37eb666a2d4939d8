/*
 * Builds, inverts and blends rotations as quaternions, plus clamped steps and angles for vectors.
 * Trigonometry goes through the stable:: functions, and inputs near zero length are caught before
 * a division. euler and eulerAngles share one rotation order and must change together.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

#include "engine/core/StableMath.h"

namespace engine::core::math {

namespace {

// The turn by `radians` about the unit axis (x, y, z).
Quat turn(float radians, float x, float y, float z) {
    float s, c;
    // A quaternion holds half the angle: 90 degrees about y gives c and s of about 0.7071.
    stable::sincos(radians * 0.5f, s, c);
    return Quat(c, x * s, y * s, z * s);
}

}  // namespace

Quat euler(float xDeg, float yDeg, float zDeg) {
    Quat qx = turn(xDeg * kDeg2Rad, 1, 0, 0);
    Quat qy = turn(yDeg * kDeg2Rad, 0, 1, 0);
    Quat qz = turn(zDeg * kDeg2Rad, 0, 0, 1);
    return glm::normalize(qy * qx * qz);
}

Vec3 eulerAngles(const Quat& qIn) {
    Quat q = glm::normalize(qIn);
    // Inverse of R = Ry * Rx * Rz.
    glm::mat3 m = glm::mat3_cast(q);
    // m[col][row]
    float sx = -m[2][1];
    // Rounding can push the sine just past 1, outside asin's domain.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = stable::asin(sx);
    float y, z;
    // Both atan2 pairs share the factor cos x, which cancels until x comes within about 0.8
    // degrees of ±90.
    if (std::fabs(sx) < 0.9999f) {
        y = stable::atan2(m[2][0], m[2][2]);
        z = stable::atan2(m[0][1], m[1][1]);
    } else {
        // Here y and z turn about nearly the same axis, so z is fixed at 0 and y takes the whole
        // turn.
        y = stable::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    auto wrap = [](float deg) {
        float r = std::fmod(deg, 360.0f);
        // fmod keeps the sign, so -90 becomes 270.
        if (r < 0) r += 360.0f;
        return r;
    };
    return Vec3(wrap(x * kRad2Deg), wrap(y * kRad2Deg), wrap(z * kRad2Deg));
}

Quat lookRotation(const Vec3& dirIn, const Vec3& upIn) {
    float len = glm::length(dirIn);
    if (len < 1e-12f) return identity();
    Vec3 f = dirIn / len;
    Vec3 r = glm::cross(upIn, f);
    // The cross product also vanishes for a zero up.
    if (glm::length(r) < 1e-6f) {
        // Looking straight along up: pick any perpendicular right axis.
        r = glm::cross(Vec3(1, 0, 0), f);
        // Reached when f itself lies along x.
        if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, 1), f);
    }
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

Quat nlerp(const Quat& a, const Quat& bIn, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    Quat b = bIn;
    // b and -b are the same rotation; flipping the sign gives the shorter arc.
    if (glm::dot(a, b) < 0) b = -b;
    Quat r(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    float n = glm::length(r);
    if (n < 1e-12f) return identity();
    return r / n;
}

Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float dist = glm::length(d);
    // Returning target avoids overshoot and a division by zero; otherwise 0 towards 10 with
    // maxDelta 3 gives 3.
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d / dist * maxDelta;
}

float angle(const Vec2& from, const Vec2& to) {
    float den = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (den < 1e-15f) return 0.0f;
    // Keeps rounding from leaving acos's domain for parallel vectors.
    float c = std::clamp(glm::dot(from, to) / den, -1.0f, 1.0f);
    return stable::acos(c) * kRad2Deg;
}

}  // namespace engine::core::math
