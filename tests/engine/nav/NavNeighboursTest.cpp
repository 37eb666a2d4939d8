#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/nav/NavNeighbours.h"

using namespace engine::nav;

namespace {

constexpr uint16_t kGathered = 0x0820;  // the flag bits the crowd passes for "arrived or waiting"

uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

struct Candidates {
    std::vector<float> x, z, radius, rank, destX, destZ;
    std::vector<uint16_t> flags;
    void add(float px, float pz, float r, float k, float dx, float dz, uint16_t f) {
        x.push_back(px);
        z.push_back(pz);
        radius.push_back(r);
        rank.push_back(k);
        destX.push_back(dx);
        destZ.push_back(dz);
        flags.push_back(f);
    }
    NeighbourColumns columns() const {
        return {x.data(), z.data(), radius.data(), rank.data(), destX.data(), destZ.data(), flags.data()};
    }
};

}  // namespace

// The four-wide test and push must give the bits of the one-at-a-time code (what a build
// without SSE2, the browser's, runs) on every lane, or a replay recorded on one build plays
// differently on the other.
TEST(NavNeighboursTest, BlocksGiveTheBitsOfOneCandidateAtATime) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> around(-1.5f, 1.5f), tiny(-1e-4f, 1e-4f);
    const float radii[] = {0.35f, 0.4f, 0.6f};
    const float ranks[] = {30.0f, 50.0f, 255.0f};
    const uint16_t flags[] = {0x0001, 0x0021, 0x0801, 0x0000};
    int lanesWithin = 0, sameSpots = 0, holds = 0;
    for (int round = 0; round < 400; ++round) {
        const NeighbourProbe probe{10.0f + around(rng), -4.0f + around(rng), radii[round % 3], 1.25f,
                                   ranks[round % 2], 12.0f, -3.0f};
        Candidates c;
        for (int j = 0; j < 4; ++j) {
            float x = probe.x + around(rng), z = probe.z + around(rng);
            const int kind = int(rng() % 6);
            if (kind == 0) {  // the very spot, or a hair off it
                x = probe.x + (rng() & 1 ? 0.0f : tiny(rng));
                z = probe.z + (rng() & 1 ? 0.0f : tiny(rng));
            } else if (kind == 1) {  // exactly at reach along x
                x = probe.x + (probe.radius + radii[j % 3]) * probe.range;
                z = probe.z;
            }
            // Bound for the probe's goal (or near it) about half the time.
            const bool sameGoal = rng() & 1;
            c.add(x, z, radii[j % 3], ranks[rng() % 3], sameGoal ? probe.goalX + tiny(rng) : 40.0f,
                  sameGoal ? probe.goalZ : 40.0f, flags[rng() % 4]);
        }
        const NeighbourTest test(c.columns(), probe, kGathered);
        const unsigned mask = test.mask(0);
        ASSERT_EQ(mask, test.maskOneByOne(0)) << "round " << round;
        NeighbourPush block, single;
        test.push(0, block);
        for (unsigned j = 0; j < 4; ++j) test.lane(j, j, single);
        EXPECT_EQ(block.sameSpot, single.sameSpot) << "round " << round;
        EXPECT_EQ(block.holds, single.holds) << "round " << round;
        for (unsigned j = 0; j < 4; ++j) {
            EXPECT_EQ(bits(block.weight[j]), bits(single.weight[j])) << "round " << round << " lane " << j;
            if (block.sameSpot & (1u << j)) continue;  // no direction there: the caller picks one
            EXPECT_EQ(bits(block.x[j]), bits(single.x[j])) << "round " << round << " lane " << j;
            EXPECT_EQ(bits(block.z[j]), bits(single.z[j])) << "round " << round << " lane " << j;
        }
        lanesWithin += __builtin_popcount(mask);
        sameSpots += __builtin_popcount(block.sameSpot & mask);
        holds += __builtin_popcount(block.holds & mask);
    }
    // The cases that matter came up.
    EXPECT_GT(lanesWithin, 300);
    EXPECT_GT(sameSpots, 20);
    EXPECT_GT(holds, 20);
}

// What the test keeps and drops: reach is the sum of radii times the range, strictly inside;
// only neighbours at least as important count; a neighbour bound for the same goal and nearer
// to it holds the probe back once it arrived or waits there, or once the goal is within reach.
TEST(NavNeighboursTest, ReachRankAndHoldingBack) {
    const NeighbourProbe probe{0.0f, 0.0f, 0.5f, 1.0f, 50.0f, 3.0f, 0.0f};
    Candidates c;
    c.add(0.5f, 0.0f, 0.5f, 50.0f, 3.0f, 0.0f, 0x0020);   // within, same rank, nearer the goal, arrived
    c.add(1.0f, 0.0f, 0.5f, 50.0f, 3.0f, 0.0f, 0x0000);   // exactly at reach: out
    c.add(0.0f, 0.5f, 0.5f, 60.0f, 3.0f, 0.0f, 0x0000);   // within but less important: out
    c.add(0.3f, 0.0f, 0.5f, 10.0f, 3.0f, 0.0f, 0x0000);   // within, more important, nearer, walking
    const NeighbourTest test(c.columns(), probe, kGathered);
    EXPECT_EQ(test.mask(0), 0x9u);
    NeighbourPush p;
    test.push(0, p);
    // Pushed away along -x, by 1 - d / reach.
    EXPECT_FLOAT_EQ(p.x[0], -0.5f);
    EXPECT_FLOAT_EQ(p.z[0], 0.0f);
    EXPECT_FLOAT_EQ(p.x[3], -0.7f);
    // The arrived one holds it back; the walking one does not while the goal is 3 m off.
    EXPECT_EQ(p.holds & 0x9u, 0x1u);
}
