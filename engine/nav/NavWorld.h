#pragma once
// The crowd of navigation agents. Agent state lives in contiguous arrays (one per attribute),
// path requests wait in a FIFO served by Detour's sliced search under a per-frame iteration
// budget, and steering (seek, arrival, separation over a uniform grid) is our own, kept on the
// mesh by one Detour path corridor per agent.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/nav/NavAgentGrid.h"
#include "engine/nav/NavMesh.h"

class dtNavMeshQuery;
class dtPathCorridor;
class dtQueryFilter;

namespace engine::nav {

using core::Quat;

// Names one agent. Reads through a handle of a removed agent are safe and return defaults.
struct NavAgentHandle {
    uint32_t index = std::numeric_limits<uint32_t>::max();
    uint32_t generation = 0;
    friend bool operator==(const NavAgentHandle&, const NavAgentHandle&) = default;
};

struct NavAgentParams {
    float radius = 0.5f;            // personal space kept from other agents [Limit: > 0]
    float speed = 3.5f;             // top speed, m/s [Limit: >= 0]
    float acceleration = 8.0f;      // m/s² [Limit: >= 0]
    float angularSpeed = 120.0f;    // turn rate of the rotation update, deg/s [Limit: >= 0]
    float stoppingDistance = 0.0f;  // stop this close to the destination, m [Limit: >= 0]
    bool updateRotation = true;     // face the direction of travel
};

struct NavWorldSettings {
    int maxPathPolys = 256;                     // polygons per corridor [Limit: >= 8]
    int maxSearchNodes = 4096;                  // node pool of the path search [Limit: 64..65535]
    Vec3 snapHalfExtents{2.0f, 3.0f, 2.0f};     // how far agents and destinations may lie off the mesh
    float separationWeight = 2.0f;              // push at contact, as a multiple of the agent's speed
    float separationRange = 1.25f;              // agents push apart closer than this times their radii sum
    float arrivalTolerance = 0.1f;              // arrival when this close, if stoppingDistance is smaller
    int maxNeighbours = 12;                     // neighbours weighed per agent and frame [Limit: >= 1]
};

// What the last update did; used by tests and benchmarks.
struct NavFrameStats {
    int iterations = 0;          // search iterations spent, starts included
    int searchesStarted = 0;
    int searchesCompleted = 0;   // results written into corridors (found, partial or failed)
};

class NavWorld {
public:
    explicit NavWorld(const NavWorldSettings& settings = {});
    ~NavWorld();
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    // The mesh agents walk on (not owned; nullptr detaches). Every agent is snapped to the new
    // mesh, loses its path and its pending request.
    void setMesh(const NavMesh* mesh);
    const NavMesh* mesh() const { return mesh_; }

    // Snaps the position to the mesh; an agent too far from it is off the mesh and stays put.
    NavAgentHandle addAgent(const Vec3& position, const NavAgentParams& params = {});
    bool removeAgent(NavAgentHandle h);
    bool isValid(NavAgentHandle h) const { return denseIndex(h) != kNone; }
    uint32_t agentCount() const { return uint32_t(denseSlot_.size()); }

    // Queues a path request (a queued request of the same agent is replaced in place); false
    // when the agent is off the mesh or the handle is stale.
    bool setDestination(NavAgentHandle h, const Vec3& destination);
    // Drops the path and any pending request; the agent stops where it is.
    bool resetPath(NavAgentHandle h);
    // Moves the agent to the mesh point nearest to position, dropping its path; returns onNavMesh.
    bool warp(NavAgentHandle h, const Vec3& position);

    bool setSpeed(NavAgentHandle h, float speed);
    bool setAcceleration(NavAgentHandle h, float acceleration);
    bool setAngularSpeed(NavAgentHandle h, float degreesPerSecond);
    bool setUpdateRotation(NavAgentHandle h, bool on);
    bool setRadius(NavAgentHandle h, float radius);
    bool setStoppingDistance(NavAgentHandle h, float distance);
    bool setRotation(NavAgentHandle h, const Quat& rotation);  // keeps only the yaw

    Vec3 position(NavAgentHandle h) const;
    Vec3 velocity(NavAgentHandle h) const;
    Quat rotation(NavAgentHandle h) const;  // about +y only
    Vec3 destination(NavAgentHandle h) const;
    NavAgentParams params(NavAgentHandle h) const;
    bool hasPath(NavAgentHandle h) const { return flag(h, kHasPath); }
    bool pathPending(NavAgentHandle h) const { return flag(h, kPending); }
    bool isPathStale(NavAgentHandle h) const { return flag(h, kStale); }
    bool isOnNavMesh(NavAgentHandle h) const { return flag(h, kOnMesh); }
    bool hasArrived(NavAgentHandle h) const { return flag(h, kArrived); }
    // Along the path's corners to its end; infinity while the first path is pending, 0 without one.
    float remainingDistance(NavAgentHandle h) const;

    // Search iterations all path requests share per frame [Limit: >= 1].
    void setPathfindingIterationsPerFrame(int iterations);
    int pathfindingIterationsPerFrame() const { return iterationsPerFrame_; }
    uint32_t queuedRequests() const { return queueCount_ + (inFlight_.active ? 1u : 0u); }

    // Serves path requests within the budget, then steers and moves every agent by dt seconds.
    void update(float dt);
    const NavFrameStats& lastFrameStats() const { return stats_; }

private:
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    enum Flag : uint8_t {
        kOnMesh = 1 << 0,
        kHasPath = 1 << 1,
        kPending = 1 << 2,   // a request waits or runs for this agent
        kStale = 1 << 3,
        kUpdateRotation = 1 << 4,
        kArrived = 1 << 5,
        kQueued = 1 << 6,    // an entry of this agent sits in the FIFO
        kInFlight = 1 << 7,  // the running search is this agent's
    };
    struct Request {
        uint32_t slot, generation;
    };
    struct InFlight {
        bool active = false;
        bool restart = false;  // destination changed while searching
        uint32_t slot = 0, generation = 0;
        uint32_t startRef = 0, endRef = 0;
        Vec3 startPos{0.0f}, endPos{0.0f};
    };

    uint32_t denseIndex(NavAgentHandle h) const {
        if (h.index >= slotDense_.size() || slotGeneration_[h.index] != h.generation) return kNone;
        return slotDense_[h.index];
    }
    bool flag(NavAgentHandle h, uint8_t f) const {
        const uint32_t i = denseIndex(h);
        return i != kNone && (flags_[i] & f);
    }
    dtPathCorridor& corridor(uint32_t dense) const;
    void ensureCorridors(uint32_t count);
    void copyCorridor(uint32_t from, uint32_t to);
    void snap(uint32_t dense, const Vec3& position);
    void enqueue(uint32_t slot);
    bool popRequest(Request& out);
    bool startSearch(uint32_t slot);
    void finishSearch(unsigned int status);  // right after the search ended; its agent still waits
    void failPath(uint32_t dense);
    void servePathRequests();
    void steer(float dt);

    NavWorldSettings settings_;
    const NavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;      // steering and snapping
    dtNavMeshQuery* pathQuery_ = nullptr;  // the sliced search
    std::unique_ptr<dtQueryFilter> filter_;
    int iterationsPerFrame_ = 100;
    NavFrameStats stats_;

    // Agent arrays, indexed densely; slots give handles a stable index.
    std::vector<Vec3> pos_, vel_, dest_;
    std::vector<float> speed_, accel_, angular_, radius_, stop_, yaw_;
    std::vector<uint8_t> flags_;
    // Steering corner, reused between frames while the agent stays on the same polygon and
    // far from it: string pulling along a long street is the costliest step per agent.
    std::vector<Vec3> corner_;
    std::vector<float> cornerTail_;  // way from the corner to the path's end, < 0 when further
    std::vector<uint32_t> cornerPoly_;
    uint32_t frame_ = 0;  // staggers the periodic corner refresh across agents
    std::vector<uint32_t> denseSlot_;
    // Per-frame scratch of the steering pass.
    std::vector<Vec3> push_;        // separation from neighbours
    std::vector<uint8_t> settled_;  // blocked near its goal by others bound for it
    std::vector<float> cellX_, cellZ_, cellRadius_, cellDestX_, cellDestZ_;  // by grid cell order
    std::vector<uint8_t> cellFlags_;
    std::vector<std::unique_ptr<dtPathCorridor[]>> corridorChunks_;
    uint32_t corridorCapacity_ = 0;

    std::vector<uint32_t> slotDense_, slotGeneration_, freeSlots_;

    std::vector<Request> queue_;  // ring buffer
    uint32_t queueHead_ = 0, queueCount_ = 0;
    InFlight inFlight_;
    std::vector<uint32_t> pathBuffer_;

    NavAgentGrid grid_;
};

}  // namespace engine::nav
