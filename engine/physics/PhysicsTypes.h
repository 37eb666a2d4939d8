#pragma once
// Plain data exchanged with PhysicsWorld: body handles and descriptions, contact events, ray
// hits and character-move results. World x maps to the physics plane's x, world z to its y;
// y is height, carried by each collider as a base and an extent for the 3D queries.

#include <cstdint>

#include "engine/core/Math.h"

namespace engine::physics {

using engine::core::Vec2;
using engine::core::Vec3;

constexpr int kLayerCount = 32;
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

// Index plus generation: a handle to a destroyed body never reads as a later body in its slot.
// Generation 0 is the null handle.
struct BodyHandle {
    uint32_t index = 0;
    uint32_t generation = 0;

    bool isNull() const { return generation == 0; }
    friend bool operator==(const BodyHandle&, const BodyHandle&) = default;
};

enum class BodyMotion : uint8_t {
    Static,     // never moves by itself; may still be re-posed (buildings)
    Kinematic,  // driven by setPose; meets only dynamic bodies
    Dynamic,    // driven by setPose; meets everything (characters)
};

enum class ShapeKind : uint8_t { Box, Circle };

// A collider as a vertical prism: a box (size x/z, yaw) or a circle (radius), standing on baseY
// with the given height. Yaw is in degrees about world up, forward = (sin yaw, 0, cos yaw).
struct BodyDesc {
    ShapeKind shape = ShapeKind::Circle;
    BodyMotion motion = BodyMotion::Dynamic;
    float x = 0, z = 0;
    float yaw = 0;
    float baseY = 0;
    float height = 1;             // [Limits: >= 0]
    float radius = 0.5f;          // circles [Limits: > 0]
    float sizeX = 1, sizeZ = 1;   // boxes, full extents [Limits: > 0]
    bool trigger = false;         // a trigger volume reports overlaps and blocks nothing
    int layer = 0;                // [Limits: 0 <= layer < 32]
    uint64_t userValue = 0;       // owner id, handed back in events and hits

    static BodyDesc staticBox(float cx, float cz, float sx, float sz, float yawDeg, float baseY,
                              float height) {
        BodyDesc d;
        d.shape = ShapeKind::Box;
        d.motion = BodyMotion::Static;
        d.x = cx;
        d.z = cz;
        d.sizeX = sx;
        d.sizeZ = sz;
        d.yaw = yawDeg;
        d.baseY = baseY;
        d.height = height;
        return d;
    }
    static BodyDesc circle(BodyMotion motion, float cx, float cz, float r, float baseY, float height,
                           bool isTrigger) {
        BodyDesc d;
        d.shape = ShapeKind::Circle;
        d.motion = motion;
        d.x = cx;
        d.z = cz;
        d.radius = r;
        d.baseY = baseY;
        d.height = height;
        d.trigger = isTrigger;
        return d;
    }
};

enum class ContactKind : uint8_t {
    TriggerEnter,    // at least one of the pair is a trigger
    CollisionEnter,  // both solid
};

// One overlap start, queued during the step and read after it.
struct ContactEvent {
    ContactKind kind = ContactKind::TriggerEnter;
    BodyHandle a, b;
    uint64_t userA = 0, userB = 0;
};

struct BodyRayHit {
    BodyHandle body;
    uint64_t userValue = 0;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0;
};

// Bits of MoveResult::flags.
enum CollisionFlags : uint32_t {
    kCollidedNone = 0,
    kCollidedSides = 1u << 0,
    kCollidedAbove = 1u << 1,
    kCollidedBelow = 1u << 2,
};

struct MoveResult {
    Vec3 position{0.0f};  // centre x/z, base y
    uint32_t flags = kCollidedNone;
};

// One body's changes for PhysicsWorld::setPoses: the parts flagged in `what`, applied as the
// single setters would (layer, then pose, then vertical extent, then size).
struct BodyPose {
    enum Part : uint8_t { kLayer = 1u << 0, kPlanar = 1u << 1, kVertical = 1u << 2, kSize = 1u << 3 };
    BodyHandle body;
    uint8_t what = 0;  // Part bits; 0 leaves the body alone
    int layer = 0;
    float x = 0, z = 0, yaw = 0;  // kPlanar
    float baseY = 0, height = 0;  // kVertical
    float radius = 0;             // kSize of a circle
    float sizeX = 0, sizeZ = 0;   // kSize of a box
};

// Read-back of a body's current state.
struct BodyState {
    ShapeKind shape = ShapeKind::Circle;
    BodyMotion motion = BodyMotion::Dynamic;
    float x = 0, z = 0, yaw = 0;
    float baseY = 0, height = 0;
    float radius = 0, sizeX = 0, sizeZ = 0;
    bool trigger = false;
    int layer = 0;
    uint64_t userValue = 0;
};

}  // namespace engine::physics
