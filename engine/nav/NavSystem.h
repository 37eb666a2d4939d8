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

    NavWorld& world() { return world_; }
    const NavMesh* mesh() const { return mesh_.get(); }
    uint32_t agentCount() const { return uint32_t(agents_.size()); }

private:
    friend class NavMeshAgent;
    void registerAgent(NavMeshAgent& agent);
    void unregisterAgent(NavMeshAgent& agent);
    // Puts the transform where the world has the agent (snapped onto the mesh).
    void place(const NavMeshAgent& agent);
    // Reads back what the transform now holds as the agent's written position.
    static void readBack(const NavMeshAgent& agent, const core::Transform& t);
    // Game code that set the position itself meant to teleport the agent: warp it there and
    // plan its way again from there.
    void follow(const NavMeshAgent& agent, const core::Transform& t);
    void follow(const NavMeshAgent& agent);

    // Moving targets' positions as their transforms have them now.
    void syncTargets();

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
    // Each agent's transform, beside it: the per-frame passes reach it without going through
    // the agent's object.
    std::vector<core::Transform*> transforms_;
    std::vector<PathTarget> targets_;
};

}  // namespace engine::nav
