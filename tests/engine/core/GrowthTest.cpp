// The per-object tables' growth: a table filled one row at a time never holds much more room than
// its rows (a doubling vector would hold up to twice), and growing keeps what it held.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/Growth.h"

using engine::core::grownCapacity;
using engine::core::roomFor;
using engine::core::roomForOneMore;

TEST(GrowthTest, RowByRowTablesStayWithinASixteenthOfTheirRows) {
    std::vector<uint64_t> rows;
    size_t reallocations = 0;
    for (uint64_t i = 0; i < 100000; ++i) {
        const size_t before = rows.capacity();
        roomForOneMore(rows);
        rows.push_back(i * 7);
        if (rows.capacity() != before) ++reallocations;
        ASSERT_LE(rows.capacity(), grownCapacity(rows.size())) << "at " << rows.size() << " rows";
    }
    for (uint64_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], i * 7);
    // Geometric growth still: a few hundred reallocations for 100,000 rows, not one per row.
    EXPECT_LT(reallocations, 400u);
}

TEST(GrowthTest, IndexedTablesGrowToTheIndexWithRoomBeyond) {
    std::vector<int> byIndex;
    // Indices arrive in rising order with gaps, as body handles and entity indices do.
    for (size_t index : {0u, 5u, 17u, 300u, 301u, 4096u, 50000u}) {
        if (byIndex.size() <= index) {
            roomFor(byIndex, index + 1);
            byIndex.resize(index + 1, -1);
        }
        byIndex[index] = int(index);
        EXPECT_LE(byIndex.capacity(), grownCapacity(index + 1));
    }
    EXPECT_EQ(byIndex[300], 300);
    EXPECT_EQ(byIndex[4096], 4096);
    EXPECT_EQ(byIndex[4095], -1);
    // Room that is already there is not asked for again.
    const int* data = byIndex.data();
    roomFor(byIndex, 10);
    EXPECT_EQ(byIndex.data(), data);
}
