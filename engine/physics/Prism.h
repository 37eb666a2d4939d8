#pragma once
// Exact geometry of a collider as a vertical prism (a yawed box or an upright cylinder between
// y0 and y1): the 3D ray test behind raycasts and the 2D circle sweep and push-out behind
// character movement. Box2D only supplies the candidates.

#include "engine/physics/PhysicsTypes.h"

namespace engine::physics {

struct Prism {
    ShapeKind shape = ShapeKind::Box;
    float cx = 0, cz = 0;  // footprint centre
    float c = 1, s = 0;    // cos/sin of the footprint angle in the x/z plane (angle = -yaw)
    float hx = 0, hz = 0;  // box half extents
    float r = 0;           // circle radius
    float y0 = 0, y1 = 0;  // vertical extent

    // Nearest entry of the ray o + t*d, 0 <= t <= tMax. A ray that starts inside the prism
    // does not hit it (the same rule as for a ray starting inside any collider).
    bool raycast(const Vec3& o, const Vec3& d, float tMax, float& t, Vec3& normal) const;

    // First contact of a circle of radius `radius` at p moving by disp, as a fraction t of
    // disp in [0, 1], with the outward normal at contact. A circle that already overlaps
    // reports t = 0 only while disp heads further in.
    bool sweepCircle(const Vec2& p, float radius, const Vec2& disp, float& t, Vec2& normal) const;

    // Distance from p to the footprint (negative inside, for circles and boxes alike) and the
    // direction that leads out.
    float signedDistance(const Vec2& p, Vec2& outward) const;

    bool overlapsY(float lo, float hi, float eps) const { return y0 < hi - eps && y1 > lo + eps; }

private:
    Vec2 toLocal(const Vec2& w) const { return {c * (w.x - cx) + s * (w.y - cz), -s * (w.x - cx) + c * (w.y - cz)}; }
    Vec2 dirToLocal(const Vec2& w) const { return {c * w.x + s * w.y, -s * w.x + c * w.y}; }
    Vec2 dirToWorld(const Vec2& l) const { return {c * l.x - s * l.y, s * l.x + c * l.y}; }
};

}  // namespace engine::physics
