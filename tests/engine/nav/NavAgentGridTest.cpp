#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/core/Parallel.h"
#include "engine/nav/NavAgentGrid.h"

using namespace engine::nav;
using engine::core::Vec3;

namespace {

// Every agent's neighbourhood query, checked against all pairs: it visits each agent at most
// once, never misses one within a cell size, and runs come in cell order (ascending,
// non-overlapping), so what the crowd sums up does not depend on the layout chosen.
void expectNeighbourhoodsComplete(const std::vector<Vec3>& p, float cell, bool dense) {
    NavAgentGrid grid;
    grid.build(p.data(), uint32_t(p.size()), cell);
    ASSERT_TRUE(grid.built());
    EXPECT_EQ(grid.dense(), dense);
    const std::vector<uint32_t>& items = grid.items();
    ASSERT_EQ(items.size(), p.size());
    std::vector<int> seen(p.size(), 0);
    for (uint32_t k = 0; k < items.size(); ++k) {
        std::fill(seen.begin(), seen.end(), 0);
        uint32_t begin[3], end[3], last = 0;
        grid.runsNearItem(k, begin, end);
        for (int row = 0; row < 3; ++row) {
            EXPECT_LE(begin[row], end[row]);
            if (begin[row] < end[row]) {
                EXPECT_GE(begin[row], last) << "runs overlap or go backwards";
                last = end[row];
            }
            for (uint32_t m = begin[row]; m < end[row]; ++m) ++seen[items[m]];
        }
        const uint32_t i = items[k];
        EXPECT_EQ(seen[i], 1) << "an agent's own cell is part of its neighbourhood";
        for (uint32_t j = 0; j < p.size(); ++j) {
            EXPECT_LE(seen[j], 1);
            if (std::hypot(p[i].x - p[j].x, p[i].z - p[j].z) < grid.cellSize()) {
                EXPECT_EQ(seen[j], 1) << i << " misses " << j;
            }
        }
    }
}

}  // namespace

TEST(NavAgentGridTest, BothLayoutsFindEveryNeighbour) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> packed(-4.0f, 4.0f), spread(-400.0f, 400.0f);
    std::vector<Vec3> crowd, thin;
    for (int i = 0; i < 300; ++i) crowd.emplace_back(packed(rng), 0.0f, packed(rng));
    // A few agents on one spot and on cell borders.
    for (int i = 0; i < 4; ++i) crowd.emplace_back(1.0f, 0.0f, 1.0f);
    crowd.emplace_back(-4.0f, 0.0f, 4.0f);
    // Thin: clusters far apart, so most cells of their bounds are empty.
    for (int c = 0; c < 12; ++c) {
        const Vec3 at(spread(rng), 0.0f, spread(rng));
        for (int i = 0; i < 15; ++i) thin.emplace_back(at.x + packed(rng) * 0.3f, 0.0f, at.z + packed(rng) * 0.3f);
    }
    expectNeighbourhoodsComplete(crowd, 0.9f, true);
    expectNeighbourhoodsComplete(thin, 0.9f, false);
}

TEST(NavAgentGridTest, LayoutDoesNotChangeTheOrder) {
    // The same agents, once packed enough for the dense layout and once with an outlier far
    // away that makes it sparse: the cell order of the packed ones is the same.
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> d(0.0f, 20.0f);
    std::vector<Vec3> p;
    p.emplace_back(0.0f, 0.0f, 0.0f);
    for (int i = 1; i < 400; ++i) p.emplace_back(d(rng), 0.0f, d(rng));
    NavAgentGrid a, b;
    a.build(p.data(), uint32_t(p.size()), 1.0f);
    p.emplace_back(-600.0f, 0.0f, -600.0f);  // bounds move by whole cells: the same cell edges
    b.build(p.data(), uint32_t(p.size()), 1.0f);
    ASSERT_TRUE(a.dense());
    ASSERT_FALSE(b.dense());
    std::vector<uint32_t> withoutOutlier;
    for (const uint32_t i : b.items())
        if (i != 400) withoutOutlier.push_back(i);
    EXPECT_EQ(withoutOutlier, a.items());
}

TEST(NavAgentGridTest, AgentsFarApartGrowTheCellsInsteadOfTheGrid) {
    const std::vector<Vec3> p = {Vec3(-1e6f, 0, -1e6f), Vec3(1e6f, 0, 1e6f), Vec3(1e6f + 0.1f, 0, 1e6f)};
    NavAgentGrid grid;
    grid.build(p.data(), 3, 0.5f);
    ASSERT_TRUE(grid.built());
    EXPECT_GT(grid.cellSize(), 1000.0f);
    EXPECT_LT(grid.bytes(), size_t(1) << 20);

    const std::vector<Vec3> bad = {Vec3(0.0f), Vec3(std::numeric_limits<float>::infinity(), 0, 0)};
    grid.build(bad.data(), 2, 0.5f);
    EXPECT_FALSE(grid.built()) << "positions with no finite bounds place nobody";
    grid.build(nullptr, 0, 0.5f);
    EXPECT_FALSE(grid.built());
}

TEST(NavAgentGridTest, WorkersSortTheSameAsOneThread) {
    // Enough agents for the dense sort to split across the workers, packed unevenly (a dense
    // knot, many on one spot, the rest spread): the order and every neighbourhood's runs are
    // those of one thread.
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> wide(0.0f, 120.0f), knot(50.0f, 53.0f);
    std::vector<Vec3> p;
    for (int i = 0; i < 14000; ++i) p.emplace_back(wide(rng), 0.0f, wide(rng));
    for (int i = 0; i < 5000; ++i) p.emplace_back(knot(rng), 0.0f, knot(rng));
    for (int i = 0; i < 1000; ++i) p.emplace_back(7.0f, 0.0f, 7.0f);
    std::shuffle(p.begin(), p.end(), rng);
    auto layout = [&](int threads) {
        engine::core::Parallel::setThreads(threads);
        NavAgentGrid grid;
        grid.build(p.data(), uint32_t(p.size()), 0.9f);
        engine::core::Parallel::setThreads(0);
        EXPECT_TRUE(grid.dense());
        std::vector<uint32_t> out = grid.items();
        for (uint32_t k = 0; k < p.size(); ++k) {
            uint32_t begin[3], end[3];
            grid.runsNearItem(k, begin, end);
            out.insert(out.end(), {begin[0], end[0], begin[1], end[1], begin[2], end[2]});
        }
        return out;
    };
    const std::vector<uint32_t> one = layout(1);
    EXPECT_EQ(layout(4), one);
    EXPECT_EQ(layout(7), one);
}
