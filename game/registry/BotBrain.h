#pragma once
// What the autoplay bot wants to do, from what a player sees: the streets, the pedestrians
// around the leader, and every leader's size (the labels and the off-screen pointers show it).
// It gives a heading; MatchBot turns that into a finger on the drag pad.
//
// decent: sweeps the streets for the densest pedestrians it can reach, hunts empty leaders and
// smaller crowds, flees bigger ones, plans its way round the blocks over the wander nodes, and
// backs off a wall when pinned. casual: a distracted player, long straight runs toward
// whatever caught its eye a while ago, turning late and only when stopped.

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace game {

class GX_AllNodes;

enum class BotProfile { Decent, Casual };

class BotBrain {
public:
    explicit BotBrain(BotProfile profile) : profile_(profile) {}
    // A new match begins (the scene was reloaded).
    void reset();
    // The heading to steer along (unit, horizontal), or zero to leave the finger where it is.
    // `t` is the run's simulated time in seconds.
    engine::core::Vec3 heading(double t);

private:
    struct Target {
        engine::core::Vec3 position{0.0f};
        float score = 0;
        bool valid = false;
    };

    engine::core::Vec3 decent(double t, const engine::core::Vec3& p, const engine::core::Vec3& forward);
    engine::core::Vec3 casual(double t, const engine::core::Vec3& p, const engine::core::Vec3& forward);
    // The direction to walk now to reach `goal`: straight when the way is clear, else toward
    // the first node of the shortest way over the node graph.
    engine::core::Vec3 routeTo(const engine::core::Vec3& p, const engine::core::Vec3& goal, float* distance);
    void buildGraph();
    int nearestNodeInSight(const engine::core::Vec3& p, const engine::core::Vec3& goal, float* cost) const;
    bool pinned(double t, const engine::core::Vec3& p);
    engine::core::Vec3 openDirection(const engine::core::Vec3& p, const engine::core::Vec3& preferred);
    uint32_t random();

    BotProfile profile_;
    // The street graph: the wander nodes and the shortest distances between them.
    engine::core::Ref<GX_AllNodes> graphOf_;
    std::vector<engine::core::Vec3> nodes_;
    std::vector<float> dist_;   // n x n shortest way
    std::vector<int> next_;     // n x n first step of that way
    // Pin watch: positions over the last half second.
    engine::core::Vec3 pinFrom_{0.0f};
    double pinSince_ = -1;
    double escapeUntil_ = -1;
    engine::core::Vec3 escapeDir_{0.0f};
    // Casual: the heading it holds and when it next looks around.
    engine::core::Vec3 casualDir_{0.0f};
    double casualNextLook_ = 0;
    uint32_t rng_ = 0x9e3779b9u;
};

}  // namespace game
