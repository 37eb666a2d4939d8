#pragma once
// Overlap starts between many moving circles found with a uniform grid, the alternative to
// Box2D's broad phase for packed crowds. It keeps last step's overlapping pairs so a pair is
// reported once when its overlap starts and again only after it has separated; pairs of a
// member with something outside the grid are found by the caller and tracked the same way.
//
// The search runs across the workers: the members are binned by chunks of the member list,
// then each horizontal strip of cells sorts its own members (and the first row of the strip
// after it) and searches its rows. Chunks and strips follow from the member count alone, and
// the pairs are sorted before use, so the result and its order are the same on any number of
// threads.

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
    // Of one chunk of the member list: the members' centres' bounds and their layers' bits.
    struct Bounds {
        float minX, maxX, minZ, maxZ;
        uint32_t layers;
    };
    // The member list is worked in this many chunks, chunk c being members
    // [n * c / chunks, n * (c + 1) / chunks).
    static uint32_t chunksFor(size_t n);

    // Cell edge; 0 picks twice the 90th-percentile radius. Circles wider than a cell are
    // handled apart from the grid, so any value is correct and only speed depends on it.
    void setCellSize(float cellSize) { cellSize_ = cellSize; }

    // Appends to `entered` the pairs that overlap now and did not in the previous update: member
    // pairs that the matrix lets meet (and that have a dynamic member), plus `others`, pairs the
    // caller found overlapping. Slots must be below slotCount. The pairs come in ascending
    // order of (lo, hi).
    // `bounds`, when given, holds each chunk's Bounds (chunksFor(members.size()) of them), as a
    // caller that made the members on the way can give them.
    void update(const std::vector<Member>& members, const std::vector<Pair>& others, uint32_t slotCount,
                const LayerMatrix& matrix, std::vector<Pair>& entered, const Bounds* bounds = nullptr);

    // The slot's body is gone: its pairs are forgotten, so a new body there starts afresh.
    void forget(uint32_t slot);
    void clear();

    size_t pairCount() const { return prev_.size(); }

private:
    // Pair (lo, hi) as one sortable key.
    using Key = uint64_t;
    static Key key(uint32_t a, uint32_t b) { return a < b ? (Key(a) << 32) | b : (Key(b) << 32) | a; }

    // One strip of cell rows and its scratch, kept between updates so a step does not allocate.
    struct Strip {
        std::vector<uint32_t> cellStart, cellLayers;  // by cell of the strip's rows and the row below
        std::vector<float> x, z, r;
        std::vector<uint32_t> row, member, cell;
        std::vector<Key> pairs;  // found by this strip
    };
    // Per chunk of the member list.
    struct Chunk {
        float minX, maxX, minZ, maxZ;
        uint32_t layers;
        std::vector<uint32_t> large;  // members wider than a cell
    };

    void findPairs(const std::vector<Member>& members, const LayerMatrix& matrix, const Bounds* bounds);
    void searchStrip(uint32_t s, const std::vector<Member>& members, const LayerMatrix& matrix);
    // cur_ in ascending order (keys below slotCount << 32).
    void sortPairs(uint32_t slotCount);
    // Sorts cur_, drops repeats, appends to `entered` the pairs not in prev_ (in order) and
    // makes cur_ the sorted list: on one thread, or for a few thousand pairs and more by
    // ranges of low slots across the workers, with the same result.
    void comparePairs(uint32_t slotCount, std::vector<Pair>& entered);
    void comparePairsByRanges(uint32_t slotCount, std::vector<Pair>& entered);

    float cellSize_ = 0;
    // Cell edge picked from the radii: re-picked when the member count changes or now and then.
    double autoCell_ = 0;
    size_t autoCellCount_ = 0;
    uint32_t autoCellAge_ = 0;

    // The search's layout for this update.
    double cell_ = 1, inv_ = 1;
    float minX_ = 0, minZ_ = 0;
    uint32_t nx_ = 1, nz_ = 1, rowsPerStrip_ = 1, strips_ = 1, chunks_ = 1, classes_ = 2;
    uint32_t present_ = 0;  // layers of the members

    std::vector<Key> prev_;  // last update's overlapping pairs, sorted
    std::vector<Key> cur_, merge_;
    std::vector<uint32_t> slotStart_;  // scratch of sortPairs
    // Scratch of comparePairsByRanges: per part of cur_ and range of low slots.
    std::vector<uint32_t> rangeCount_, rangeStart_, rangeLength_;
    std::vector<std::vector<Pair>> rangeEntered_;
    std::vector<std::vector<uint32_t>> rangeSlots_;  // per range: cursors by low slot
    std::vector<Key> sorted_;
    std::vector<uint8_t> forgotten_;
    std::vector<uint32_t> forgottenList_;
    std::vector<Chunk> chunkData_;
    // Members binned per chunk, grouped by class (a strip's first row, or the rest of it):
    // chunk c's members of class k are byClass_[classStart_[c * (classes_ + 1) + k] ...).
    std::vector<uint32_t> byClass_, classStart_, cellOf_, classOf_;
    std::vector<uint32_t> classOfRow_;  // class of each cell row
    std::vector<Strip> stripData_;
    std::vector<uint32_t> large_;
    std::vector<float> radii_;
};

}  // namespace engine::physics
