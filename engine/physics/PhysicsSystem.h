#pragma once
// The physics of the running scene, plugged into the engine's fixed step. Each step poses the
// colliders' bodies from their transforms (and layers), steps the world, then tells the
// behaviours of both objects about every overlap start: onTriggerEnter when either collider is
// a trigger, onCollisionEnter when both are solid. No game code runs inside the world's step.

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::physics {

class Collider;
class Rigidbody;
struct RaycastHit;

class PhysicsSystem final : public engine::core::EngineSystem {
public:
    // Crowd characters go through the trigger grid: at a few thousand bodies it is several
    // times cheaper than Box2D's broad phase for the same events (see bench/physics).
    explicit PhysicsSystem(PhysicsWorldSettings settings = {true, 0});
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    // The system colliders join: the most recently made one still alive, or nullptr.
    static PhysicsSystem* current();
    // A live system by its id (0 and ids of destroyed systems give nullptr).
    static PhysicsSystem* byId(uint64_t id);
    uint64_t id() const { return id_; }
    static uint64_t lastId();  // id of the most recently made system (0 before the first)
    // The engine's physics system, added if it has none; colliders already enabled in the
    // engine's scene join it.
    static PhysicsSystem& install(engine::core::Engine& engine);

    void onFixedStep(float dt) override;
    // Bodies of objects that do not survive the load leave the world.
    void onSceneUnloading() override;

    PhysicsWorld& world() { return world_; }
    const PhysicsWorld& world() const { return world_; }
    size_t colliderCount() const { return colliders_.size(); }
    // The collider owning a body, or nullptr.
    Collider* colliderOf(BodyHandle h) const;

    // Nearest collider hit (see PhysicsWorld::raycast); triggers count when queriesHitTriggers.
    bool raycast(const Vec3& origin, const Vec3& dir, float maxDistance, uint32_t layerMask, RaycastHit& hit) const;
    bool queriesHitTriggers() const { return queriesHitTriggers_; }
    void setQueriesHitTriggers(bool on) { queriesHitTriggers_ = on; }

    // Called by colliders and rigidbodies.
    // `leaving` is a Rigidbody being disabled or removed, no longer counted.
    void add(Collider& c, const Rigidbody* leaving = nullptr);
    void remove(Collider& c);
    void sync(Collider& c);  // pose, size and layer from the transform, now
    void rigidbodyChanged(engine::core::GameObject& object, const Rigidbody* leaving);
    bool owns(const Collider& c) const;

    // A collider's shape, size, centre or trigger flag changed: read again at the next step.
    void shapeChanged(const Collider& c);

private:
    struct Geometry {
        float x, z, yaw, baseY, height, radius, sizeX, sizeZ;
    };
    // A collider's shape parameters as last read from it; its setters flag a change.
    struct Shape {
        Vec3 center{0.0f}, size{1.0f};
        float radius = 0.5f, height = 2;
        uint8_t kind = 0;  // Collider::Shape
        // Follow from the above: a box or an off-centre shape turns with its transform; a round
        // shape centred on the up axis is the same under turns about it.
        bool needsRotation = false, onUpAxis = true;
        // What the shape makes of its transform's rotation and scale, kept while they stay the
        // same (a walking character mostly changes only its position).
        bool cached = false;
        bool turnFree = false;  // cached for any turn about the up axis
        engine::core::Quat rot{1, 0, 0, 0};
        Vec3 scale{1.0f}, offset{0.0f};  // offset: the centre from the transform's position
        float yaw = 0, sizeX = 0, sizeZ = 0, extentHeight = 0, extentRadius = 0, halfHeight = 0;
    };
    // What the pose pass needs of one listed collider, beside it, so the pass does not go
    // through the collider or chase its object for its transform.
    struct Row {
        const engine::core::Transform* transform = nullptr;
        const engine::core::GameObject* object = nullptr;
        BodyHandle body;
        int layer = 0;       // last given to the body
        uint32_t stamp = 0;  // of the transform the pose came from
        // A root's pose without NaN: the same stamp gives the same pose, so it is skipped.
        bool fromRoot = false;
        bool dirty = true;  // the shape is to be read again from the collider
    };
    // The shape's body geometry under its transform; the part that depends on rotation and
    // scale comes from the shape's cache, redone by refreshShape when they changed.
    [[gnu::always_inline]] static inline Geometry geometryOf(Shape& shape, const engine::core::Transform& t);
    [[gnu::noinline]] static void refreshShape(Shape& shape, const Vec3& scale, const engine::core::Quat& rot,
                                               bool turnFree, bool needRotation);
    static Shape shapeOf(const Collider& c);
    // Works out list entry k's changes into `out`. Reads the entry, its transform (world
    // values through the parents for a child) and its object's layer.
    [[gnu::always_inline]] inline void prepare(uint32_t k, BodyPose& out);
    static bool triggerChanged(const Collider& c);
    // Row k's pose now (Collider::sync): worked out and given to the world at once.
    void syncRow(uint32_t k);
    void removeAt(uint32_t k);
    static Rigidbody* rigidbodyOf(const Collider& c, const Rigidbody* leaving);
    static BodyMotion motionOf(const Collider& c, const Rigidbody* leaving);
    static uint64_t ownerOf(const Collider& c, const Rigidbody* leaving);
    // The behaviours of a listed collider's object that have contact handlers, in component
    // order, kept while the object's component list stays the same. An object with more than
    // fit here is walked at each contact instead.
    struct Receivers {
        static constexpr uint8_t kInline = 3;
        static constexpr uint8_t kUnknown = 0xFF;  // not worked out, or more than kInline
        uint8_t count = kUnknown;
        uint8_t bits[kInline] = {};  // CallbackBits of each, contact bits only
        uint32_t version = 0;        // the object's componentsVersion when worked out
        // Weak, as a Ref is: one destroyed since reads as gone.
        struct Id {
            uint32_t slot = 0, generation = 0;
        } list[kInline] = {};
    };
    bool alive(const Collider* c) const;
    // Whether every behaviour of the body's object that handles `wanted` (a CallbackBits
    // contact bit) ignores contacts now; false when that is not known. Only reads. `lines`
    // gets what delivering to it will read first (collider, object, transform, receivers,
    // first handler), or nulls.
    bool ignoredBy(BodyHandle h, uint32_t wanted, const void** lines) const;
    // Receivers of list entry k, worked out again from its object's components.
    void refreshReceivers(uint32_t k);
    // Fills calls_ with the behaviours of self's object that handle `kind`.
    void collectReceivers(ContactKind kind, const Collider& self);
    void deliver(ContactKind kind, Collider* self, Collider* other);

    PhysicsWorld world_;
    uint64_t id_;
    bool queriesHitTriggers_ = false;
    // The colliders in the world, for the per-step pose pass, with one row, shape and last
    // pushed geometry each, by the same index.
    std::vector<Collider*> colliders_;
    std::vector<Row> rows_;
    std::vector<Shape> shapes_;
    std::vector<Geometry> pushed_;
    std::vector<Receivers> receivers_;
    std::vector<Collider*> byBody_;   // by body handle index
    std::vector<Collider*> remake_;   // scratch: bodies to re-create after the pose pass
    std::vector<BodyPose> poses_;     // scratch of the pose pass, by list index
    std::vector<PhysicsWorld::PoseBounds> poseBounds_;  // scratch of the pose pass, per worker
    std::vector<BodyPose> one_;       // scratch of sync
    std::vector<BodyPose> left_;      // scratch: the pose pass's entries left to setPoses
    static constexpr uint32_t kPoseBlock = 1024;  // the pose pass's grain
    std::vector<uint8_t> blockLeft_;  // scratch: per block of the list, whether an entry is left
    std::vector<uint8_t> blockSerial_;  // scratch: per block, whether the main thread has one
    std::vector<uint8_t> serial_;     // scratch: entries the pass leaves to the main thread
    std::atomic<bool> posesLeft_{false};  // some entry of poses_ is left to setPoses
    std::vector<uint8_t> ignored_;    // scratch: events no handler of either object acts on
    std::vector<const void*> ahead_;  // scratch: per event, kLinesPerEvent addresses to prefetch
    static constexpr uint32_t kLinesPerSide = 5, kLinesPerEvent = 2 * kLinesPerSide;
    std::vector<engine::core::Ref<engine::core::Behaviour>> calls_;  // scratch of deliver
};

}  // namespace engine::physics
