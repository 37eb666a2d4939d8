#pragma once
// Navigation agent component: registers its object with the scene's NavWorld while enabled
// and lets the navigation system move the object's transform along paths on the mesh (and
// turn it, while updateRotation is on). Moving the transform by hand teleports the agent.

#include <atomic>
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/nav/NavWorld.h"

namespace engine::nav {

class NavSystem;

class NavMeshAgent : public core::BehaviourOf<NavMeshAgent> {
public:
    NavMeshAgent() = default;
    // A copy (instantiation) takes the settings; it registers on its own when enabled.
    NavMeshAgent(const NavMeshAgent& other);
    ~NavMeshAgent() override;

    float speed() const { return params_.speed; }
    void setSpeed(float speed);
    float acceleration() const { return params_.acceleration; }
    void setAcceleration(float acceleration);
    // Speed and acceleration together, each set where it differs, with one look-up. Not
    // counted in motionChanges(): for a pass that keeps track itself of what it sets.
    void setMotion(float speed, float acceleration);
    // Counts the changes of any agent's speed or acceleration made by setSpeed, setAcceleration
    // or loading: while it stays the same, every such change was made through setMotion.
    static uint32_t motionChanges() { return motionChanges_.load(std::memory_order_relaxed); }
    float angularSpeed() const { return params_.angularSpeed; }
    void setAngularSpeed(float degreesPerSecond);
    float radius() const { return params_.radius; }
    void setRadius(float radius);
    float stoppingDistance() const { return params_.stoppingDistance; }
    void setStoppingDistance(float distance);
    bool updateRotation() const { return params_.updateRotation; }
    void setUpdateRotation(bool on);
    // 0 (most important) to 99; neighbours less important than this agent make way for it.
    int avoidancePriority() const { return params_.avoidancePriority; }
    void setAvoidancePriority(int priority);

    // False when the agent is disabled or off the mesh.
    bool setDestination(const Vec3& destination);
    // setDestination in two steps, for a pass that asks for many agents' paths across the
    // workers: beginRequests() once on the frame's thread, then markDestination for each agent
    // (distinct agents at once, each inStep with its system, nothing else changing the
    // navigation meanwhile), then fileRequest of every mark on one thread, in the order the
    // requests are to be served. Together they do what setDestination does.
    static void beginRequests();
    NavWorld::DestinationMark markDestination(const Vec3& destination);
    static bool fileRequest(const NavWorld::DestinationMark& mark);
    Vec3 destination() const;
    void resetPath();
    // Teleports onto the mesh point nearest to position; returns isOnNavMesh().
    bool warp(const Vec3& position);

    bool hasPath() const;
    bool pathPending() const;
    bool isPathStale() const;
    bool isOnNavMesh() const;
    Vec3 velocity() const;
    float remainingDistance() const;

    void onEnable() override;
    void onDisable() override;
    void deserialize(const core::Json& data, core::SceneLoader& loader) override;

private:
    friend class NavSystem;
    // The world this agent is registered with, or nullptr; a transform moved by hand since
    // the last frame is caught up with first.
    NavWorld* world() const;
    void unregister();

    void countMotionChange() { motionChanges_.fetch_add(1, std::memory_order_relaxed); }
    static inline std::atomic<uint32_t> motionChanges_{1};

    NavAgentParams params_;
    NavAgentHandle handle_;
    uint64_t systemId_ = 0;       // which NavSystem holds handle_; 0 when not registered
    uint32_t systemIndex_ = 0;    // place in that system's agent list
};

}  // namespace engine::nav
