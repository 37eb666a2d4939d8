#pragma once
// The engine's navigation phase: owns the NavWorld and the scene's mesh, builds the mesh from
// the scene's surfaces and obstacles once it has loaded, runs the budgeted path searches and
// the steering every frame and writes the agents' transforms.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavWorld.h"

namespace engine::nav {

class NavMeshAgent;

class NavSystem : public core::EngineSystem {
public:
    explicit NavSystem(const NavWorldSettings& settings = {});
    ~NavSystem() override;
    NavSystem(const NavSystem&) = delete;
    NavSystem& operator=(const NavSystem&) = delete;

    // The most recently installed system, or nullptr once it is gone.
    static NavSystem* current() { return current_; }

    // Search iterations all agents share per frame; a global setting, kept across scenes and
    // systems [Limit: >= 1] (default 100).
    static void setPathfindingIterationsPerFrame(int iterations);
    static int pathfindingIterationsPerFrame() { return budget_; }

    void onSceneLoaded() override;
    void onNavigation(float dt) override;
    void onSceneUnloading() override;
    void onEndOfFrame() override;

    // Builds the mesh from the active NavMeshSurface and NavMeshObstacle components of the
    // scene; false (agents then stay off the mesh) when there is no surface or the build fails.
    // Geometry and settings equal to the last build's reuse that mesh: reloading a scene
    // does not build it again.
    bool buildNavMesh();

    // Destinations many agents share. An agent sent to the position of a path target gets
    // its way from the target's search tree (see NavWorld::addTarget). A fixed target's tree
    // covers the whole mesh from the start; a moving one (a leader) is followed every frame.
    // Registering a transform twice changes nothing; destroyed ones leave by themselves.
    void addPathTarget(core::Transform& target, bool moving);
    void removePathTarget(const core::Transform& target);
    uint32_t pathTargetCount() const { return uint32_t(targets_.size()); }

    // True when reaching the agent changes nothing shared: its root transform was not moved by
    // hand since the crowd last wrote it, so the follow-up of such a move (a warp and a new
    // request) that every agent call makes first has nothing to do. Passes that reach agents
    // from several threads leave the others to one thread. Reads only.
    bool inStep(const NavMeshAgent& agent) const;

    NavWorld& world() { return world_; }
    const NavMesh* mesh() const { return mesh_.get(); }
    uint32_t agentCount() const { return uint32_t(agents_.size()); }

private:
    friend class NavMeshAgent;
    void registerAgent(NavMeshAgent& agent);
    void unregisterAgent(NavMeshAgent& agent);
    // Puts the transform where the world has the agent (snapped onto the mesh).
    void place(const NavMeshAgent& agent);
    void place(uint32_t k);
    // Reads back what agent k's transform now holds as its written position.
    void readBack(uint32_t k);
    // Game code that set the position itself meant to teleport the agent: warp it there and
    // plan its way again from there.
    void follow(const NavMeshAgent& agent);
    void follow(uint32_t k);
    // Agent k's transform may have been moved since the last write (a check that reads only
    // the transform and what was written).
    bool mayHaveMoved(uint32_t k) const;
    uint32_t indexOf(const NavMeshAgent& agent) const;

    // Moving targets' positions as their transforms have them now; destroyed targets leave.
    void syncTargets();
    // The same for the moving targets alone (asked on every new destination; fixed targets
    // are looked at once a frame).
    void syncMovingTargets();

    struct PathTarget {
        core::Ref<core::Transform> transform;
        NavTargetId id = kNoNavTarget;
        bool moving = false;
        Vec3 last{0.0f};
    };

    static inline NavSystem* current_ = nullptr;
    static inline int budget_ = 100;
    static inline uint64_t nextId_ = 1;

    uint64_t id_;
    NavWorld world_;
    std::shared_ptr<NavMesh> mesh_;
    struct MeshCache {
        NavGeometry geometry;
        NavBuildSettings settings;
        std::shared_ptr<NavMesh> mesh;
    } cache_;
    std::vector<NavMeshAgent*> agents_;
    // Beside each agent, by the same index: its transform, its handle and what was last written,
    // so the per-frame passes reach them without going through the agent or its object. Rows
    // stay in registration order, which is about the order of the transforms in memory: the
    // passes over them walk the transforms in order and read the crowd (kept in its grid's
    // cell order, compact) out of order, the cheaper of the two.
    struct Written {
        Vec3 position{0.0f};  // last written to (or read back from) the transform
        uint32_t stamp = 0;   // the transform's stamp right after that
        float yaw = 0;        // the yaw whose rotation the transform holds, when yawKnown
        bool atRoot = false;  // a root without NaN: the same stamp means not moved since
        bool yawKnown = false;
    };
    std::vector<core::Transform*> transforms_;
    std::vector<NavAgentHandle> handles_;
    std::vector<Written> written_;
    std::vector<std::vector<uint32_t>> moved_;   // scratch: per chunk, agents to follow
    std::vector<std::vector<uint32_t>> nested_;  // scratch: per chunk, agents under a parent
    std::vector<PathTarget> targets_;
    void moveTarget(PathTarget& p, const core::Transform& t);
    std::vector<uint32_t> moving_;  // indices of the moving targets, while movingListed_
    bool movingListed_ = false;
};

}  // namespace engine::nav
