// The decent bot's choices on small made-up cities and sights: it hunts a smaller crowd, flees
// a bigger one it sees (but not one it knows only by its pointer), sweeps for the densest
// pedestrians, finds its way round a block, and backs off a wall it is pinned against.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/registry/BotBrain.h"

using namespace game;
using engine::core::Vec3;

namespace {

// Axis-aligned blocks on the ground; a way is clear when it misses them all (with the body's
// half-width around it).
struct City {
    struct Block {
        float minX, minZ, maxX, maxZ;
    };
    std::vector<Block> blocks;

    bool clear(const Vec3& a, const Vec3& b) const {
        for (const Block& k : blocks) {
            for (int i = 0; i <= 64; ++i) {
                const Vec3 p = a + (b - a) * (static_cast<float>(i) / 64.0f);
                if (p.x > k.minX - 0.5f && p.x < k.maxX + 0.5f && p.z > k.minZ - 0.5f && p.z < k.maxZ + 0.5f) return false;
            }
        }
        return true;
    }
};

BotBrain makeBrain(const City& city, std::vector<Vec3> nodes = {}) {
    BotBrain brain(BotProfile::Decent);
    brain.setWayCheck([city](const Vec3& a, const Vec3& b) { return city.clear(a, b); });
    brain.setNodes(std::move(nodes));
    brain.reset(0);
    return brain;
}

BotSight sightAt(Vec3 position, int count, double t = 10) {
    BotSight s;
    s.t = t;
    s.matchTime = t;
    s.position = position;
    s.forward = Vec3(0, 0, 1);
    s.count = count;
    return s;
}

BotSight::Crowd crowd(int count, Vec3 at, Vec3 from, bool inView = true, bool located = true) {
    BotSight::Crowd c;
    c.count = count;
    c.inView = inView;
    c.located = located;
    c.position = at;
    c.bearing = glm::normalize(at - from);
    return c;
}

const Vec3 kEast(1, 0, 0), kWest(-1, 0, 0), kNorth(0, 0, 1), kSouth(0, 0, -1);

}  // namespace

TEST(BotBrainTest, HuntsASmallerCrowdInViewOverAFewPedestrians) {
    BotBrain brain = makeBrain(City{});
    BotSight s = sightAt(Vec3(0), 10);
    s.crowds.push_back(crowd(4, Vec3(12, 0, 0), s.position));
    s.prey = {Vec3(-20, 0, 0), Vec3(-20, 0, 1)};
    EXPECT_GT(glm::dot(brain.decide(s), kEast), 0.95f);

    // An empty leader past its first seconds is worth a detour too; a bigger one is not hunted.
    BotSight empty = sightAt(Vec3(0), 3);
    empty.crowds.push_back(crowd(0, Vec3(0, 0, -15), empty.position));
    empty.crowds.push_back(crowd(30, Vec3(60, 0, 0), empty.position, false, false));
    empty.prey = {Vec3(-20, 0, 0)};
    EXPECT_GT(glm::dot(brain.decide(empty), kSouth), 0.95f);
}

TEST(BotBrainTest, FleesABiggerCrowdItSeesOrJustSawButNotOneKnownOnlyByItsPointer) {
    struct Case {
        const char* what;
        bool inView, located;
        bool flees;
    } cases[] = {
        {"in view", true, true, true},
        {"seen a moment ago", false, true, true},
        {"only its pointer", false, false, false},
    };
    for (const Case& c : cases) {
        BotBrain brain = makeBrain(City{});
        BotSight s = sightAt(Vec3(0), 2);
        s.crowds.push_back(crowd(20, Vec3(0, 0, 7), s.position, c.inView, c.located));
        s.prey = {Vec3(0, 0, 14), Vec3(1, 0, 14), Vec3(-1, 0, 14)};  // pedestrians past the crowd
        const Vec3 h = brain.decide(s);
        if (c.flees) {
            EXPECT_LT(glm::dot(h, kNorth), -0.5f) << c.what;
        } else {
            EXPECT_GT(glm::dot(h, kNorth), 0.9f) << c.what << ": it goes for the pedestrians it sees";
        }
    }
}

TEST(BotBrainTest, SweepsForTheDensestPedestriansAndAvoidsThoseABiggerCrowdGuards) {
    BotBrain brain = makeBrain(City{});
    BotSight s = sightAt(Vec3(0), 5);
    s.prey = {Vec3(8, 0, 0), Vec3(-16, 0, 2), Vec3(-17, 0, 2), Vec3(-16, 0, 3), Vec3(-15, 0, 2)};
    EXPECT_GT(glm::dot(brain.decide(s), kWest), 0.95f) << "four together beat one nearer";

    s.crowds.push_back(crowd(40, Vec3(-18, 0, 3), s.position));  // a big crowd stands among them
    EXPECT_GT(glm::dot(brain.decide(s), kEast), 0.95f);
}

// The density counts every neighbour within 6 m, wherever the bunch stands: here four stand
// round a corner where x = -12.02 meets z = 0 (and far out in the city), a few metres apart,
// and beat two nearer ones.
TEST(BotBrainTest, DensityCountsNeighboursAcrossAnyLineOfTheCity) {
    for (const Vec3 at : {Vec3(0), Vec3(181.3f, 0, -93.7f)}) {
        BotBrain brain = makeBrain(City{});
        BotSight s = sightAt(at, 5);
        const Vec3 bunch = at + Vec3(-12.02f, 0, 0) - Vec3(at.x - std::floor(at.x / 6.01f) * 6.01f, 0, at.z - std::floor(at.z / 6.01f) * 6.01f);
        for (const Vec3 d : {Vec3(2, 0, 1), Vec3(-2, 0, -1), Vec3(1, 0, -2), Vec3(-1, 0, 2)}) {
            s.prey.push_back(bunch + d);
        }
        for (const float z : {-0.5f, 0.5f}) s.prey.push_back(at + Vec3(9, 0, z));
        const Vec3 toBunch = glm::normalize(Vec3(bunch.x - at.x, 0, bunch.z - at.z));
        EXPECT_GT(glm::dot(brain.decide(s), toBunch), 0.95f) << "bunch at " << bunch.x << "," << bunch.z;
    }
}

TEST(BotBrainTest, WithNothingInViewSweepsAheadLeaningTowardCrowdsItCanTake) {
    const std::vector<Vec3> nodes = {Vec3(0, 0, 25), Vec3(25, 0, 0), Vec3(-25, 0, 0), Vec3(0, 0, -25)};
    BotSight s = sightAt(Vec3(0), 10);
    {
        BotBrain brain = makeBrain(City{}, nodes);
        const Vec3 h = brain.decide(s);
        EXPECT_GT(glm::dot(h, kNorth), 0.95f) << "never back where it came from";
    }
    // A smaller crowd's pointer to the east and a bigger one's to the west, both out of view.
    s.crowds.push_back(crowd(2, Vec3(90, 0, 0), s.position, false, false));
    s.crowds.push_back(crowd(50, Vec3(-90, 0, 0), s.position, false, false));
    s.forward = kSouth;  // running south: east and west are both across its way
    BotBrain brain = makeBrain(City{}, nodes);
    EXPECT_GT(glm::dot(brain.decide(s), kEast), 0.95f);
}

TEST(BotBrainTest, GoesRoundABlockToPedestriansBehindIt) {
    // A block between the leader (south) and the pedestrians (north); streets on both sides.
    City city{{{-10, -5, 10, 5}}};
    const std::vector<Vec3> nodes = {Vec3(-14, 0, -9), Vec3(-14, 0, 9), Vec3(14, 0, -9), Vec3(14, 0, 9)};
    BotBrain brain = makeBrain(city, nodes);
    BotSight s = sightAt(Vec3(-2, 0, -10), 3);
    s.prey = {Vec3(0, 0, 10), Vec3(1, 0, 10), Vec3(0, 0, 11)};
    const Vec3 h = brain.decide(s);
    EXPECT_TRUE(city.clear(s.position, s.position + h * 12.0f)) << "it does not run into the block";
    EXPECT_GT(std::abs(glm::dot(h, kEast)), 0.7f) << "it heads for a corner";
}

TEST(BotBrainTest, BacksOffAWallItIsPinnedAgainst) {
    City city{{{-30, 1, 30, 4}}};  // a long wall just north
    BotBrain brain = makeBrain(city);
    BotSight s = sightAt(Vec3(0), 3, 0);
    s.prey = {Vec3(0, 0, 20), Vec3(1, 0, 20)};  // what it wants lies beyond the wall
    Vec3 h(0);
    for (double t = 0; t <= 0.81; t += 0.2) {  // decisions five times a second, never moving
        s.t = s.matchTime = t;
        h = brain.decide(s);
    }
    EXPECT_LT(glm::dot(h, kNorth), 0.1f) << "it stops pressing into the wall";
    EXPECT_TRUE(city.clear(s.position, s.position + h * 6.0f));
    // It keeps that way a moment, then goes back to what it wanted.
    s.t = s.matchTime = 1.2;
    s.position = s.position + h * 4.0f;
    EXPECT_EQ(brain.decide(s), h);
}
