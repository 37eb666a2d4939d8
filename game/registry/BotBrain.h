#pragma once
// What the autoplay bot wants to do, from what a player has to go on: the part of the city the
// camera shows (pedestrians a building hides from the camera are not seen), every group's label
// (its size, above its leader when the leader is in view, else as a pointer at the screen's edge
// that gives only the direction), and what it saw a moment ago. It gives a heading; MatchBot
// turns that into a finger on the drag pad.
//
// decent: sweeps the streets for the densest pedestrians in view, hunts empty leaders and
// smaller crowds, follows the pointers of crowds it can beat when nothing is in view, flees
// bigger crowds it sees (or saw a moment ago), plans its way round the blocks over the wander
// nodes, and backs off a wall when pinned. casual: a distracted player, long straight runs
// toward whatever caught its eye a while ago, turning late and only when stopped.
//
// look() gathers the sight from the running scene; decide() turns a sight into a heading, so the
// choices can be tried on a small made-up sight and city.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine::core {
class GameObject;
}

namespace game {

class GX_AllNodes;
class GX_Follower;
class GX_GameManager;

enum class BotProfile { Decent, Casual };

// What the player can tell at one moment.
struct BotSight {
    double t = 0;                                // the run's time, seconds
    double matchTime = 0;                        // seconds since the match began
    engine::core::Vec3 position{0.0f};           // own leader, on the ground
    engine::core::Vec3 forward{0.0f, 0.0f, 1.0f};
    int count = 0;                               // own group's size
    struct Crowd {
        int count = 0;
        bool inView = false;                     // its leader on screen now
        bool located = false;                    // in view now, or seen there a moment ago
        engine::core::Vec3 position{0.0f};       // where it is (or was last seen) when located
        engine::core::Vec3 bearing{0.0f};        // its pointer's direction on the ground, unit
    };
    std::vector<Crowd> crowds;                   // the other living groups
    std::vector<engine::core::Vec3> prey;        // pedestrians in view that contact would bring over
};

class BotBrain {
public:
    // Whether the leader's body fits along the way from a to b (on the ground). It may be
    // called from several threads at once, so it only reads.
    using WayCheck = std::function<bool(const engine::core::Vec3& a, const engine::core::Vec3& b)>;

    explicit BotBrain(BotProfile profile);
    // A new match begins (the scene was reloaded) at run time `t`.
    void reset(double t = 0);
    // The heading to steer along (unit, horizontal), or zero to leave the finger where it is.
    // `t` is the run's simulated time in seconds.
    engine::core::Vec3 heading(double t);

    // What the player sees of the running match now; false without a match or a leader.
    bool look(double t, BotSight& sight);
    // The heading for a sight.
    engine::core::Vec3 decide(const BotSight& sight);

    // For a made-up city: the way check (the default casts rays at the buildings) and the
    // street nodes (the default reads the scene's wander nodes).
    void setWayCheck(WayCheck check) { clear_ = std::move(check); }
    void setNodes(std::vector<engine::core::Vec3> nodes);

private:
    struct Target {
        engine::core::Vec3 position{0.0f};
        float score = 0;
        bool valid = false;
    };
    // A follower of the match manager's list with its component, looked up once.
    struct Pedestrian {
        engine::core::Ref<engine::core::GameObject> object;
        engine::core::Ref<GX_Follower> follower;
    };
    struct Memory {
        engine::core::Vec3 position{0.0f};
        double seenAt = -1e9;
    };

    engine::core::Vec3 decent(const BotSight& s);
    engine::core::Vec3 casual(const BotSight& s);
    // The direction to walk now to reach `goal`: straight when the way is clear, else toward
    // the first node of the shortest way over the node graph.
    engine::core::Vec3 routeTo(const engine::core::Vec3& p, const engine::core::Vec3& goal);
    void ensureGraph();
    void buildGraph(std::vector<engine::core::Vec3> nodes);
    bool pinned(double t, const engine::core::Vec3& p);
    engine::core::Vec3 openDirection(const engine::core::Vec3& p, const engine::core::Vec3& preferred);
    void refreshPedestrians(const GX_GameManager& gm);
    void indexNewPedestrians(const GX_GameManager& gm);
    // How densely the other prey stand round each prey, as the sweep scores them.
    void preyDensity(const std::vector<engine::core::Vec3>& prey);
    uint32_t random();

    BotProfile profile_;
    WayCheck clear_;
    // The street graph: the wander nodes and the shortest distances between them.
    bool fixedNodes_ = false;
    engine::core::Ref<GX_AllNodes> graphOf_;
    bool graphBuilt_ = false;
    std::vector<engine::core::Vec3> nodes_;
    std::vector<float> dist_;   // n x n shortest way
    std::vector<int> next_;     // n x n first step of that way
    // The match manager's followers, kept in step with its list (which only grows in a match).
    engine::core::Ref<GX_GameManager> pedestriansOf_;
    std::vector<Pedestrian> pedestrians_;
    // Where each follower of pedestrians_ stands in it, for the pedestrians in view.
    std::unordered_map<const GX_Follower*, uint32_t> indexOf_;
    size_t indexed_ = 0;  // entries of pedestrians_ in indexOf_
    // Scratch of one look and one decision, kept to spare allocations.
    struct Candidate {
        engine::core::Vec3 position{0.0f};
        uint32_t index = 0;  // in pedestrians_
        enum State : uint8_t { Out, Seen, Later, Lost } state = Out;
    };
    std::vector<Candidate> candidates_;
    std::vector<Candidate> seen_;
    struct Cell {
        int64_t key = 0;  // row * 2^24 + column of the 6 m grid
        uint32_t index = 0;
    };
    std::vector<Cell> cells_;
    std::vector<uint8_t> sightOf_;  // per node: in sight of the goal (1), of the leader (2)
    std::vector<float> density_;
    // Where each other group was last seen, by record index.
    std::vector<Memory> memory_;
    BotSight sight_;
    double matchStart_ = 0;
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
