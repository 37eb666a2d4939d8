#pragma once
// The physics of the running scene, plugged into the engine's fixed step. Each step poses the
// colliders' bodies from their transforms (and layers), steps the world, then tells the
// behaviours of both objects about every overlap start: onTriggerEnter when either collider is
// a trigger, onCollisionEnter when both are solid. No game code runs inside the world's step.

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

private:
    struct Geometry {
        float x, z, yaw, baseY, height, radius, sizeX, sizeZ;
    };
    // A collider's new pose, layer and shape, worked out without touching the world.
    struct Posing {
        Geometry g{};
        int layer = 0;
        uint32_t stamp = 0;
        bool changed = false, posed = false, fromRoot = false, remake = false, serial = false;
    };
    static Geometry geometryOf(const Collider& c, const engine::core::Transform& t);
    Posing prepare(const Collider& c, const engine::core::Transform& t) const;
    void apply(Collider& c, const Posing& posing);
    static Rigidbody* rigidbodyOf(const Collider& c, const Rigidbody* leaving);
    static BodyMotion motionOf(const Collider& c, const Rigidbody* leaving);
    static uint64_t ownerOf(const Collider& c, const Rigidbody* leaving);
    bool alive(const Collider* c) const;
    void deliver(ContactKind kind, Collider* self, Collider* other);

    PhysicsWorld world_;
    uint64_t id_;
    bool queriesHitTriggers_ = false;
    std::vector<Collider*> colliders_;   // in the world, for the per-step pose pass
    // Each listed collider's transform, beside it: the pose pass reads the transform without
    // going through the collider's object.
    std::vector<const engine::core::Transform*> transforms_;
    std::vector<Collider*> byBody_;      // by body handle index
    std::vector<Collider*> remake_;      // scratch: bodies to re-create after the pose pass
    std::vector<Posing> posing_;         // scratch of the pose pass, by collider
    std::vector<engine::core::Ref<engine::core::Behaviour>> receivers_;  // scratch of deliver
};

}  // namespace engine::physics
