#pragma once
// Overlap starts between many moving circles found with a uniform grid, the alternative to
// Box2D's broad phase for packed crowds. It keeps last step's overlapping pairs so a pair is
// reported once when its overlap starts and again only after it has separated; pairs of a
// member with something outside the grid are found by the caller and tracked the same way.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/physics/LayerMatrix.h"

namespace engine::physics {

class TriggerGrid {
public:
    struct Member {
        uint32_t slot;  // caller's id, unique per member [Limits: < slotCount of update]
        float x, z, r;
        uint32_t layer;
        bool dynamic;    // two non-dynamic members never meet, as in Box2D
        uint64_t owner;  // members of one non-zero owner never meet
    };
    struct Pair {
        uint32_t lo, hi;  // slots, lo < hi
    };

    // Cell edge; 0 picks twice the 90th-percentile radius. Circles wider than a cell are
    // handled apart from the grid, so any value is correct and only speed depends on it.
    void setCellSize(float cellSize) { cellSize_ = cellSize; }

    // Appends to `entered` the pairs that overlap now and did not in the previous update: member
    // pairs that the matrix lets meet (and that have a dynamic member), plus `others`, pairs the
    // caller found overlapping. Slots must be below slotCount.
    void update(const std::vector<Member>& members, const std::vector<Pair>& others, uint32_t slotCount,
                const LayerMatrix& matrix, std::vector<Pair>& entered);

    // The slot's body is gone: its pairs are forgotten, so a new body there starts afresh.
    void forget(uint32_t slot);
    void clear();

    size_t pairCount() const { return prevHi_.size(); }

private:
    void findPairs(const std::vector<Member>& members, const LayerMatrix& matrix);
    // Appends the pairs of grid member `a` with the grid members in [begin, end) that it meets.
    void testRun(uint32_t a, uint32_t begin, uint32_t end, const std::vector<Member>& members,
                 std::vector<Pair>& out) const;

    float cellSize_ = 0;
    // Previous pairs grouped by low slot: prevHi_[prevStart_[s] .. prevStart_[s + 1]) ascending.
    std::vector<uint32_t> prevStart_;
    std::vector<uint32_t> prevHi_;
    std::vector<uint8_t> forgotten_;
    // Scratch, kept between updates so a step does not allocate.
    std::vector<Pair> cur_;
    std::vector<std::vector<Pair>> chunkPairs_;  // per chunk of the parallel pair search
    std::vector<uint32_t> curStart_;
    std::vector<uint32_t> curHi_;
    std::vector<uint32_t> cellOf_;
    std::vector<uint32_t> cellStart_;
    std::vector<uint32_t> cellLayers_;  // per cell, one bit per layer of its members
    std::vector<uint32_t> order_;
    std::vector<uint32_t> gridMembers_;  // indices of the members in the grid
    std::vector<uint32_t> large_;        // indices of the members wider than a cell
    // Grid members grouped by cell, one array per field so the distance test walks floats.
    std::vector<float> bx_, bz_, br_;
    std::vector<uint32_t> bRow_;     // layers the member meets
    std::vector<uint32_t> bMember_;
    std::vector<uint32_t> bCell_;
    std::vector<float> radii_;
};

}  // namespace engine::physics
