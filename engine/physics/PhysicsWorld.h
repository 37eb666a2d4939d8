#pragma once
// The physics world of one scene: colliders as Box2D bodies on the ground plane (world x -> x,
// world z -> y) with a height for the 3D queries. It finds overlap starts, answers 3D ray casts
// and moves characters with sliding collisions. Bodies are posed by their owners (setPose);
// there is no simulated response, so a step only finds contacts.
//
// Contacts: a pair meets when the layer matrix lets their layers meet, Box2D can pair them (at
// least one body dynamic) and they have different owners (user values; 0 is no owner). Each overlap start is queued once as a trigger-enter (either
// body a trigger) or a collision-enter (both solid) and read after the step; nothing outside
// runs inside Box2D's callbacks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/LayerMatrix.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine::physics {

struct PhysicsWorldSettings {
    // Moving trigger circles (crowd characters) stay out of Box2D: their overlaps with each other
    // come from a uniform grid, those with other bodies from a query of Box2D's tree per circle.
    // Same events as the Box2D path, several times cheaper with thousands of characters.
    bool circleTriggerGrid = false;
    // Grid cell edge in metres; 0 picks twice the typical (90th-percentile) radius (four times
    // when most circles are on one layer that meets no one of its own). Only speed
    // depends on it. [Limits: >= 0]
    float gridCellSize = 0;
};

class PhysicsWorld {
public:
    explicit PhysicsWorld(PhysicsWorldSettings settings = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // A description that fails validation logs one line and gives the null handle.
    BodyHandle createBody(const BodyDesc& desc);
    // False for a null or stale handle. Safe while events are being dispatched.
    bool destroyBody(BodyHandle h);
    bool isValid(BodyHandle h) const;
    size_t bodyCount() const { return liveCount_; }
    void clear();

    // Setters return false (and change nothing) for a stale handle or a bad value.
    bool setLayer(BodyHandle h, int layer);
    bool setPose(BodyHandle h, float x, float z, float yawDeg);
    bool setVertical(BodyHandle h, float baseY, float height);
    bool setRadius(BodyHandle h, float radius);            // circles
    bool setBoxSize(BodyHandle h, float sizeX, float sizeZ);  // boxes
    std::optional<BodyState> state(BodyHandle h) const;
    // Many bodies at once, with the same checks and results as the setters called entry by
    // entry; entries whose body is gone are skipped. Grid circles are posed across the
    // workers, every other body in entry order after them.
    void setPoses(const std::vector<BodyPose>& poses);
    // For a caller that works out poses across the workers: the entries that setPoses would
    // apply across the workers (a grid circle, no layer change, values the setters take) are
    // applied at once, growing `bounds`, and get `what` 0, as do those with nothing to do or
    // whose body is gone; the rest are left to setPoses. Concurrent calls must pose different
    // bodies, and addPoseBounds takes each caller's bounds once they are all done.
    struct PoseBounds {
        float minX, maxX, minZ, maxZ, minY, maxY;
        static PoseBounds empty();
    };
    // Gives the number of entries left to setPoses.
    size_t poseInPlace(BodyPose* poses, size_t count, PoseBounds& bounds);
    void addPoseBounds(const PoseBounds& bounds);

    void layerCollision(int a, int b, bool collide);
    bool getLayerCollision(int a, int b) const { return layers_.get(a, b); }
    const LayerMatrix& layerMatrix() const { return layers_; }

    // Finds this step's overlap starts; the previous step's events are dropped.
    void step(float dt);
    const std::vector<ContactEvent>& events() const { return events_; }
    // Calls fn for each queued event whose bodies both still exist, checked event by event, so
    // fn may destroy bodies.
    void dispatchEvents(const std::function<void(const ContactEvent&)>& fn);
    // The same, with each event's place in events(); events whose entry in `skip` is non-zero
    // when their turn comes are passed over (fn may change entries of later events).
    void dispatchEvents(const std::function<void(const ContactEvent&, size_t)>& fn,
                        const std::vector<uint8_t>* skip = nullptr);
    // Hints that the body's record is read soon (no effect on results; any handle is fine).
    void prefetch(BodyHandle h) const;

    // Nearest collider entered by the ray (dir need not be unit length; maxDistance may be
    // infinity). Colliders on layers outside layerMask, and triggers unless asked, are ignored;
    // so is a collider that contains the origin.
    std::optional<BodyRayHit> raycast(const Vec3& origin, const Vec3& dir, float maxDistance,
                                      uint32_t layerMask = kAllLayers,
                                      bool includeTriggers = false) const;

    // Moves a circle body by the displacement, stopped by solid colliders whose layers meet its
    // own and whose height range it shares, sliding along them. Never passes through one,
    // however long the displacement.
    MoveResult moveCharacter(BodyHandle h, const Vec3& displacement);

    const PhysicsWorldSettings& settings() const { return settings_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    PhysicsWorldSettings settings_;
    LayerMatrix layers_;
    std::vector<ContactEvent> events_;
    size_t liveCount_ = 0;
    bool stepping_ = false;
    bool dispatching_ = false;
};

}  // namespace engine::physics
