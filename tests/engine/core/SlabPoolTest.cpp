#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SlabPool.h"
#include "tests/support/EngineFixture.h"

using namespace engine::core;

namespace {

uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(SlabPoolTest, HandsOutAlignedSlotsSideBySideAndReusesReleasedOnes) {
    SlabPool pool(120, 64, 8);
    ASSERT_EQ(pool.slotSize(), 128u);
    std::vector<void*> slots;
    for (int i = 0; i < 20; ++i) slots.push_back(pool.allocate());
    for (size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(addr(slots[i]) % 128, 0u) << i;
        // Within a block each slot follows the one before.
        if (i % 8 != 0) {
            EXPECT_EQ(addr(slots[i]), addr(slots[i - 1]) + 128) << i;
        }
    }
    EXPECT_EQ(pool.liveCount(), 20u);
    EXPECT_EQ(pool.blockCount(), 3u);
    // A released slot is the next one handed out, before any fresh slot.
    void* hole = slots[3];
    pool.release(hole);
    EXPECT_EQ(pool.allocate(), hole);
    // Distinct slots, all of them.
    std::vector<void*> sorted = slots;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (void* p : slots) pool.release(p);
    EXPECT_EQ(pool.liveCount(), 0u);
    EXPECT_EQ(pool.blockCount(), 1u);  // one empty block is kept
}

TEST(SlabPoolTest, MemoryFollowsTheLiveCountThroughManyRisesAndFalls) {
    SlabPool pool(96, 32, 64);
    std::vector<void*> live;
    size_t most = 0;
    for (int round = 0; round < 50; ++round) {
        // Rise to 1000, then fall to a scattered tenth, as matches come and go with a few
        // objects kept across them.
        while (live.size() < 1000) live.push_back(pool.allocate());
        most = std::max(most, pool.blockCount());
        std::vector<void*> kept;
        for (size_t i = 0; i < live.size(); ++i) {
            if ((i * 7 + size_t(round)) % 10 == 0) {
                kept.push_back(live[i]);
            } else {
                pool.release(live[i]);
            }
        }
        live = kept;
        // Blocks whose slots are all free went back, but for one.
        EXPECT_LE(pool.blockCount(), live.size() + 1);
    }
    // Holes are filled before a block is taken, so the peak never needs more than 1000 slots'
    // worth of blocks and the one kept empty.
    EXPECT_LE(most, 1000u / 64 + 2);
    for (void* p : live) pool.release(p);
    EXPECT_EQ(pool.liveCount(), 0u);
    EXPECT_EQ(pool.blockCount(), 1u);
}

using SlabObjectsTest = testsupport::EngineTest;

TEST_F(SlabObjectsTest, ObjectsMadeTogetherHaveTheirTransformsSideBySideAndGiveThemBack) {
    SlabPool& transforms = slabPoolOf<Transform>();
    SlabPool& objects = slabPoolOf<GameObject>();
    const size_t heldAtStart = transforms.bytesHeld();
    // Earlier tests may have left freed slots in the blocks; objects made first take those.
    std::vector<GameObject*> fillers;
    const size_t room = transforms.bytesHeld() / transforms.slotSize() - transforms.liveCount();
    for (size_t i = 0; i < room; ++i) fillers.push_back(&scene().createObject("filler"));
    const size_t transformsBefore = transforms.liveCount(), objectsBefore = objects.liveCount();
    std::vector<GameObject*> made;
    for (int i = 0; i < 2000; ++i) made.push_back(&scene().createObject("o"));
    EXPECT_EQ(transforms.liveCount(), transformsBefore + 2000);
    EXPECT_EQ(objects.liveCount(), objectsBefore + 2000);
    // Each one slot after the one made before, but where a new block starts.
    int adjacent = 0;
    for (size_t i = 1; i < made.size(); ++i) {
        if (addr(&made[i]->transform()) == addr(&made[i - 1]->transform()) + transforms.slotSize()) ++adjacent;
    }
    EXPECT_GE(adjacent, 2000 - 1 - int(2000 / 256) - 1);
    for (GameObject* go : made) scene().destroy(*go);
    for (GameObject* go : fillers) scene().destroy(*go);
    frames(1);
    EXPECT_EQ(transforms.liveCount(), transformsBefore - fillers.size());
    EXPECT_EQ(objects.liveCount(), objectsBefore - fillers.size());
    // The blocks taken for the 2000 went back, but for the one empty block kept.
    EXPECT_LE(transforms.bytesHeld(), heldAtStart + 256 * transforms.slotSize());
}

}  // namespace
