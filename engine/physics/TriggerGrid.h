#pragma once
// Overlap starts between many moving circles found with a uniform grid, the alternative to
// Box2D's broad phase for packed crowds. It keeps last step's overlapping pairs so a pair is
// reported once when its overlap starts and again only after it has separated; pairs of a
// member with something outside the grid are found by the caller and tracked the same way.
//
// The search runs across the workers. Members on one layer that does not meet itself (the
// most numerous such layer of the last update, say idle pedestrians) are "passive": they are
// never binned, and each only looks up the others near it. The rest are binned by chunks of the
// member list, sorted by cell into one array by strips of cell rows, each strip on a worker,
// and then each strip searches its own rows while each chunk looks up its passive members.
// Chunks and strips follow from the member count alone, and the pairs are sorted before use,
// so the result and its order are the same on any number of threads.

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

    // Cell edge; 0 picks twice the 90th-percentile radius (four times when most members are
    // passive). Circles wider than a cell are handled apart from the grid, so any value is
    // correct and only speed depends on it.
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

    // Per chunk of the member list.
    struct Chunk {
        float minX, maxX, minZ, maxZ;
        uint32_t layers;
        std::vector<uint32_t> large;  // members wider than a cell
        std::vector<uint32_t> passive;  // its passive members
        std::vector<Key> pairs;         // found for them
        uint32_t layerCount[32];      // members on each layer
    };

    void findPairs(const std::vector<Member>& members, const LayerMatrix& matrix, const Bounds* bounds);
    // Sorts strip s's binned members into the cell-ordered arrays and marks its cells that wide
    // circles reach.
    void fillStrip(uint32_t s, const std::vector<Member>& members, const LayerMatrix& matrix);
    // The pairs of strip s's binned members among themselves and with wide circles.
    void searchStrip(uint32_t s, const std::vector<Member>& members);
    // The pairs of chunk c's passive members.
    void searchPassive(uint32_t c, const std::vector<Member>& members);
    // A member against the wide circles (one of which reaches its cell).
    void testLarge(const Member& m, uint32_t meets, const std::vector<Member>& members, std::vector<Key>& out) const;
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
    uint32_t nx_ = 1, nz_ = 1, rowsPerStrip_ = 1, strips_ = 1, chunks_ = 1;
    uint32_t present_ = 0;  // layers of the members
    static constexpr uint32_t kNoLayer = 32;
    uint32_t passive_ = kNoLayer;  // the passive layer of this update, picked by the last
    uint32_t passiveMeets_ = 0;    // the layers that meet it
    uint32_t passiveCount_ = 0;    // its members in the last update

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
    // Binned members per chunk by strip: chunk c's members of strip s are
    // byStrip_[stripStart_[c * (strips_ + 1) + s] ...). cellOf_ holds (row << 16) | column.
    std::vector<uint32_t> byStrip_, stripStart_, cellOf_, stripOf_;
    std::vector<uint32_t> stripOfRow_;
    // The binned members by cell (row, then column; member order within a cell), strip s's from
    // stripBase_[s]: position, radius, the layers meeting theirs, their layer's bit, member and
    // cell. cellStart_ (cells + 1) and cellLayers_ by cell; largeLayers_: the layers of the wide
    // circles that can reach into each cell.
    std::vector<float> ax_, az_, ar_;
    std::vector<uint32_t> ameets_, abit_, amember_, acell_;
    std::vector<uint32_t> cellStart_, cellLayers_, largeLayers_, stripBase_;
    // With a border of one cell all round (pitch nx_ + 2): the layers of the binned members in
    // the cell and the two beside it, and of the wide circles reaching into it.
    std::vector<uint32_t> near_;
    std::vector<std::vector<Key>> stripPairs_;
    std::vector<uint32_t> large_;
    std::vector<float> radii_;
};

}  // namespace engine::physics
