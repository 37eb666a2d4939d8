#pragma once
// Vector and rotation types of the engine (GLM underneath) and the handful of helpers the
// game's movement code uses. World axes: x right, y up, z forward; a rotation's forward axis
// is its image of (0, 0, 1). Angles in degrees unless a name says radians.

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine::core {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

constexpr float kDeg2Rad = 0.0174532924f;
constexpr float kRad2Deg = 57.29578f;

namespace math {

inline Quat identity() { return Quat(1, 0, 0, 0); }

// Rotation from Euler angles in degrees, applied z first, then x, then y (about world axes).
Quat euler(float xDeg, float yDeg, float zDeg);
inline Quat euler(const Vec3& e) { return euler(e.x, e.y, e.z); }
// Euler angles in degrees (0..360) of a rotation, inverse of euler().
Vec3 eulerAngles(const Quat& q);

// The rotation whose forward axis points along dir, with up as close to `up` as possible.
// A zero direction gives the identity.
Quat lookRotation(const Vec3& dir, const Vec3& up = Vec3(0, 1, 0));

// Normalised linear interpolation, t clamped to [0, 1], taking the shorter arc.
Quat nlerp(const Quat& a, const Quat& b, float t);

Vec3 lerp(const Vec3& a, const Vec3& b, float t);  // t clamped to [0, 1]
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
inline float distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
inline float distance(const Vec2& a, const Vec2& b) { return glm::length(a - b); }
// Unsigned angle between two 2D vectors in degrees, 0..180; 0 when either has zero length.
float angle(const Vec2& from, const Vec2& to);

inline Vec3 forward(const Quat& q) { return q * Vec3(0, 0, 1); }
inline Vec3 up(const Quat& q) { return q * Vec3(0, 1, 0); }
inline Vec3 right(const Quat& q) { return q * Vec3(1, 0, 0); }

// Squared-distance equality used for "is this vector zero" tests (below 1e-10 counts as equal).
inline bool approxEqual(const Vec3& a, const Vec3& b) {
    Vec3 d = a - b;
    return glm::dot(d, d) < 9.9999994e-11f;
}

}  // namespace math
}  // namespace engine::core
