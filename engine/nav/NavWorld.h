#pragma once
// The crowd of navigation agents. Agent state lives in contiguous arrays (one per attribute).
// Destinations many agents share (path targets: fixed points and moving ones such as leaders)
// are answered from a reverse search tree over the mesh's polygons, one per target, which an
// agent walks toward its goal without a search of its own; any other destination waits in a
// FIFO served by Detour's sliced search under a per-frame iteration budget and is followed
// through a Detour path corridor. Steering (seek, arrival, separation over a uniform grid) is
// our own and runs across worker threads with the same result on any number of them.

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/nav/NavAgentGrid.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavPathTree.h"

class dtNavMeshQuery;
class dtPathCorridor;
class dtQueryFilter;

namespace engine::nav {

using core::Quat;
class NeighbourTest;
struct NeighbourPush;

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
    // How much others must make way: 0 is the most important, 99 the least. An agent is
    // pushed apart only by neighbours at least as important as itself, and pauses for a
    // crowd gathered at its destination only when that crowd is [Limit: 0..99].
    int avoidancePriority = 50;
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
    int treePaths = 0;           // requests answered from a path target's tree
    int treePolygons = 0;        // polygons the trees settled
    int requestsServed = 0;      // requests that got their answer (a way or a stale path)
    int requestsLate = 0;        // of these, answered more than two updates after the asking
    int corners = 0;             // steering corners worked out (string pulls and corridor corners)
};

// Names a path target; see NavWorld::addTarget.
using NavTargetId = uint32_t;
constexpr NavTargetId kNoNavTarget = 0xffffffffu;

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
    // Where the agent sits in the crowd's storage, 0..agentCount()-1, or kNotStored for a stale
    // handle. Every so many updates the crowd stores its agents in the grid's cell order, so
    // neighbours sit together in memory; orderVersion() counts those reorders.
    static constexpr uint32_t kNotStored = std::numeric_limits<uint32_t>::max();
    uint32_t storageIndex(NavAgentHandle h) const { return denseIndex(h); }
    uint32_t orderVersion() const { return orderVersion_; }

    // Queues a path request (a queued request of the same agent is replaced in place); false
    // when the agent is off the mesh or the handle is stale. A destination equal to a path
    // target's position is answered from its tree, in the next update.
    bool setDestination(NavAgentHandle h, const Vec3& destination);

    // setDestination in two steps, for a pass that asks for many agents' paths across the
    // workers. markDestination does the agent's own part: it writes only that agent's state
    // and reads the path targets, so it may run for distinct agents at once while nothing else
    // changes the world. fileRequest, called on one thread in the order the requests are to be
    // served, then files what is left of it (a tree request or a search to queue), and returns
    // what setDestination would. No other call on the agent may come between the two.
    struct DestinationMark {
        NavAgentHandle agent;
        uint8_t file = 0;  // what fileRequest has to do; 0: nothing, the request failed
    };
    DestinationMark markDestination(NavAgentHandle h, const Vec3& destination);
    bool fileRequest(const DestinationMark& mark);

    // Path targets. A fixed one gets its whole tree in the next update (those added together
    // grow theirs across the workers; again after a mesh is set); a
    // moving one gets a new tree, grown on demand within the frame's tree budget, once a
    // request finds it on another polygon. A target off the mesh roots its tree on the
    // nearest polygon within a few times the snapping box, so agents still come as close as
    // the mesh allows. Agents already on a tree's way keep it when the target moves or goes.
    NavTargetId addTarget(const Vec3& position, bool moving);
    void moveTarget(NavTargetId id, const Vec3& position);
    void removeTarget(NavTargetId id);
    uint32_t targetCount() const { return liveTargets_; }
    // Polygons the trees may settle per update, beyond what fixed targets take at once [>= 1].
    void setTreeBudget(int polygons) { treeBudget_ = polygons < 1 ? 1 : polygons; }
    // Memory held by the trees, in bytes (fixed targets' trees waiting to be built are built first).
    size_t treeBytes();
    // Memory held for the agents, in bytes: their state, the steering's scratch and grid, path
    // corridors and request queues (the trees apart).
    size_t agentBytes() const;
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
    bool setAvoidancePriority(NavAgentHandle h, int priority);

    Vec3 position(NavAgentHandle h) const;
    Vec3 velocity(NavAgentHandle h) const;
    Quat rotation(NavAgentHandle h) const;  // about +y only
    static Quat rotationOf(float yaw);      // the rotation() of a yaw in radians
    // Position, yaw (radians) and whether its rotation is updated, in one look-up; false off
    // the mesh or for a stale handle.
    bool pose(NavAgentHandle h, Vec3& position, float& yaw, bool& updateRotation) const {
        const uint32_t i = denseIndex(h);
        if (i == kNone || !(flags_[i] & kOnMesh)) return false;
        position = pos_[i];
        yaw = yaw_[i];
        updateRotation = (flags_[i] & kUpdateRotation) != 0;
        return true;
    }
    Vec3 destination(NavAgentHandle h) const;
    NavAgentParams params(NavAgentHandle h) const;
    bool hasPath(NavAgentHandle h) const { return flag(h, kHasPath); }
    bool pathPending(NavAgentHandle h) const { return flag(h, kPending); }
    bool isPathStale(NavAgentHandle h) const { return flag(h, kStale); }
    bool isOnNavMesh(NavAgentHandle h) const { return flag(h, kOnMesh); }
    // At the end of its path; one pushed off it by others walks back.
    bool hasArrived(NavAgentHandle h) const { return flag(h, kArrived); }
    // Paused short of its destination by a crowd gathered there; it walks on once they make room.
    bool isWaiting(NavAgentHandle h) const { return flag(h, kWaiting); }
    // Along the path's corners to its end; infinity while the first path is pending, 0 without one.
    float remainingDistance(NavAgentHandle h) const;

    // Search iterations all path requests share per frame [Limit: >= 1].
    void setPathfindingIterationsPerFrame(int iterations);
    int pathfindingIterationsPerFrame() const { return iterationsPerFrame_; }
    uint32_t queuedRequests() const {
        return queueCount_ + (inFlight_.active ? 1u : 0u) + uint32_t(treeRequests_.size());
    }

    // Serves path requests within the budget, then steers and moves every agent by dt seconds.
    void update(float dt);
    const NavFrameStats& lastFrameStats() const { return stats_; }

private:
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    enum Flag : uint16_t {
        kOnMesh = 1 << 0,
        kHasPath = 1 << 1,
        kPending = 1 << 2,   // a request waits or runs for this agent
        kStale = 1 << 3,
        kUpdateRotation = 1 << 4,
        kArrived = 1 << 5,
        kQueued = 1 << 6,    // an entry of this agent sits in the FIFO
        kInFlight = 1 << 7,  // the running search is this agent's
        kTreeRequest = 1 << 8,  // the pending request is a path target's
        kTreeListed = 1 << 9,   // an entry of this agent sits in the tree requests
        kLost = 1 << 10,        // its tree has not reached the polygon it stands on yet
        kWaiting = 1 << 11,     // paused this frame beside others bound for its destination
        kCornerCut = 1 << 12,   // its corner is where the look-ahead along its tree's way ended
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
    struct Target {
        Vec3 position{0.0f};
        bool moving = false, alive = false;
        bool pending = false;          // fixed: its tree is built at the next update
        uint32_t tree = kNone;         // tree slot of its latest tree
        Vec3 asked{0.0f};              // destination the latest tree was checked against
        bool askedValid = false;
        uint32_t askedPoly = kNone;    // where that destination snapped (dense), kNone: nowhere
        Vec3 askedPoint{0.0f};
    };
    struct TreeSlot {
        NavPathTree tree;
        // Agents on it, plus one while it is its target's latest; requests answered across
        // the workers count agents on and off it at once.
        std::atomic<uint32_t> users{0};
    };
    // Detour's queries keep search state, so every worker has its own.
    struct Worker;

    uint32_t denseIndex(NavAgentHandle h) const {
        if (h.index >= slotDense_.size() || slotGeneration_[h.index] != h.generation) return kNone;
        return slotDense_[h.index];
    }
    bool flag(NavAgentHandle h, uint16_t f) const {
        const uint32_t i = denseIndex(h);
        return i != kNone && (flags_[i] & f);
    }
    dtPathCorridor& corridor(uint32_t dense) const { return *corridors_[corridorSlot_[dense]]; }
    uint32_t acquireCorridor();
    void releasePath(uint32_t dense);  // drops the agent's tree or corridor
    void snap(uint32_t dense, const Vec3& position);
    void enqueue(uint32_t slot);
    void pushQueue(uint32_t slot);  // the FIFO entry alone; the agent's kQueued is set apart
    // What markDestination leaves to fileRequest.
    enum : uint8_t { kMarkFailed, kMarkNotFinite, kMarkDone, kMarkTree, kMarkQueue, kMarkRestart };
    bool popRequest(Request& out);
    bool startSearch(uint32_t slot);
    void finishSearch(unsigned int status);  // right after the search ended; its agent still waits
    void failPath(uint32_t dense);
    void answered(uint32_t dense);  // counts a request's answer in the frame's stats
    void servePathRequests();
    void serveTreeRequests(int& budget);
    // Answers a request for a fixed target's finished tree from a polygon it reaches, touching
    // only that agent and the trees' user counts (safe on any worker); kNotAnswered leaves it
    // to serveTreeRequest. `freed`: the tree slot the agent left with no users, or kNone.
    enum : uint8_t { kNotAnswered, kAnswered, kAnsweredLate };
    uint8_t answerFromFixedTree(const Request& r, uint32_t& freed);
    bool serveTreeRequest(uint32_t dense, int& budget);  // false: out of budget, try next frame
    void growTrees(int& budget);
    uint32_t newTree(uint32_t rootPoly, const Vec3& rootPos);
    uint32_t newTreeSlot();  // a free slot; its tree is not reset
    void releaseTree(uint32_t slot);
    void buildFixedTree(NavTargetId id);  // queues it for buildPendingTrees
    void buildPendingTrees();
    // Nearest polygon (dense) within the snapping box, widened a few times for targets.
    uint32_t nearestPoly(const Vec3& p, bool wide, Vec3& snapped) const;
    NavTargetId targetAt(const Vec3& position) const;
    static uint64_t positionKey(const Vec3& p);
    // Polygons (dense) from `from` toward its tree's root, at most `max`; true when the root is among them.
    bool walkTree(const NavPathTree& tree, uint32_t from, uint32_t* out, int max, int& count) const;
    void steer(float dt);
    // Calls f on every per-agent array (those indexed densely), the slot of each last.
    template <class F>
    void forEachColumn(F&& f);
    // Stores the agents in the grid's cell order (the grid is renumbered to match).
    void storeInCellOrder();
    // Separation push of the agents at [b, e) of the grid's cell order, and whether each waits
    // for others gathered at its destination, into the worker's chunk scratch.
    void separate(uint32_t b, uint32_t e, Worker& w) const;
    // Adds the pushes of the neighbours in the run [m0, last) of cell order to agent k's, in
    // order, until `left` of them are counted; true when the cap is reached. `own`: the run
    // holds k itself, which is passed over.
    bool pushFromRun(const NeighbourTest& test, uint32_t k, uint32_t m0, uint32_t last, bool own, uint32_t& left,
                     float& pushX, float& pushZ, bool& settled) const;
    // The pushes of a block's lanes `bits` in order, with a direction picked for a neighbour on
    // the very same spot (rare: kept out of the scan).
    [[gnu::noinline]] void addInOrder(uint32_t k, uint32_t m0, unsigned bits, const NeighbourPush& lanes,
                                      float& pushX, float& pushZ) const;
    void steerAgent(uint32_t i, float dt, Worker& w, const Vec3& push, bool settled);
    void moveAgent(uint32_t i, const Vec3& target, Vec3& v, float dt, Worker& w);
    // Whether a move to `to` stays inside the agent's polygon, as NavPolyIndex::contains
    // answers; most moves are settled by the clearance left from an earlier answer.
    bool staysInPolygon(uint32_t i, const Vec3& from, const Vec3& to);

    NavWorldSettings settings_;
    const NavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;      // snapping, distances and the serial steps
    dtNavMeshQuery* pathQuery_ = nullptr;  // the sliced search
    std::unique_ptr<dtQueryFilter> filter_;
    int iterationsPerFrame_ = 100;
    int treeBudget_ = 16384;
    NavFrameStats stats_;
    NavPolyIndex polys_;

    // Agent arrays, indexed densely; slots give handles a stable index. Every one of them is
    // listed in forEachColumn, which moves them on removal and on reordering.
    std::vector<Vec3> pos_, vel_, dest_, goal_;  // goal_: where its path ends
    std::vector<float> speed_, accel_, angular_, radius_, stop_, yaw_;
    std::vector<uint16_t> flags_;
    std::vector<uint8_t> priority_;        // avoidance priority, 0 most important
    std::vector<uint32_t> poly_;           // polygon it stands on (dense), kNone off the mesh
    std::vector<uint32_t> tree_;           // tree slot it follows, or kNone
    std::vector<uint32_t> treeTarget_;     // target of its pending tree request
    std::vector<uint32_t> corridorSlot_;   // corridor of its searched path, or kNone
    // Steering corner, reused between frames while the agent stays on the same polygon and
    // far from it: string pulling along a long street is the costliest step per agent.
    std::vector<Vec3> corner_;
    std::vector<float> cornerTail_;  // way from the corner to the path's end, < 0 when further
    std::vector<uint32_t> cornerPoly_;
    std::vector<float> cornerFromX_, cornerFromZ_;  // where it stood when its corner was worked out
    // How far it may move and still stand in its polygon (0: ask the polygon again).
    std::vector<float> clear_;
    std::vector<uint32_t> askedAt_;  // update count when its latest request came
    uint32_t updates_ = 0;
    uint32_t frame_ = 0;  // staggers the periodic corner refresh across agents
    std::vector<uint32_t> denseSlot_;
    // Per-frame scratch of the steering pass.
    std::vector<float> cellX_, cellZ_, cellRadius_, cellDestX_, cellDestZ_;  // by grid cell order
    std::vector<float> cellRank_;  // avoidance priority, 255 off the mesh
    std::vector<uint16_t> cellFlags_;
    // Scratch of storeInCellOrder, one per element type: each array is gathered into it and
    // swapped with it; empty between reorders.
    std::vector<Vec3> reorderVec3_;
    std::vector<float> reorderFloat_;
    std::vector<uint32_t> reorderU32_;
    std::vector<uint16_t> reorderU16_;
    std::vector<uint8_t> reorderU8_;
    uint32_t orderVersion_ = 0;
    uint32_t reorderedAt_ = 0;  // frame_ of the last reorder
    // The largest agent radius (the grid's cells are sized by it); worked out again only
    // after the largest agent shrank or left.
    float maxRadius_ = 0.0f;
    bool maxRadiusKnown_ = true;

    std::vector<std::unique_ptr<dtPathCorridor>> corridors_;
    std::vector<uint32_t> freeCorridors_;

    std::vector<Target> targets_;
    std::vector<uint32_t> freeTargets_;
    std::unordered_multimap<uint64_t, NavTargetId> fixedTargets_;  // by position
    std::vector<NavTargetId> movingTargets_;
    std::vector<NavTargetId> pendingFixed_;  // fixed targets whose trees the next update builds
    struct Root {
        uint32_t poly;
        Vec3 at;
    };
    std::vector<uint32_t> fixedSlots_;  // scratch of buildPendingTrees: the trees and their roots
    std::vector<Root> fixedRoots_;
    uint32_t liveTargets_ = 0;
    std::vector<std::unique_ptr<TreeSlot>> trees_;
    std::vector<uint32_t> freeTrees_;
    std::vector<Request> treeRequests_, treeRequestsNext_;
    // Scratch of serveTreeRequests, by request: answered across the workers, and the tree
    // slot the agent's move left with no users (kNone: none), freed in request order.
    std::vector<uint8_t> answeredOnWay_;
    std::vector<uint32_t> freedOnWay_;

    std::vector<uint32_t> slotDense_, slotGeneration_, freeSlots_;

    std::vector<Request> queue_;  // ring buffer
    uint32_t queueHead_ = 0, queueCount_ = 0;
    InFlight inFlight_;
    std::vector<uint32_t> pathBuffer_;
    mutable std::vector<uint32_t> walkBuffer_;  // remainingDistance's whole way

    std::vector<std::unique_ptr<Worker>> workers_;
    NavAgentGrid grid_;
};

}  // namespace engine::nav
