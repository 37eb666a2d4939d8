#pragma once
// Uniform grid over agent positions in the xz plane, rebuilt every frame. Agents are sorted by
// cell, so the agents of one cell are contiguous and in index order, and the 3x3 cells around
// one are up to three runs of that order. It covers the agents' own bounds, so it needs no
// world size, and picks its layout by how many cells those bounds span per agent:
//   dense   a counting sort over every cell, when there are few cells per agent: linear and
//           branch-free, the fastest for a packed crowd;
//   sparse  a radix sort of the agents' cell keys, keeping only occupied cells, when agents
//           are spread thin over a large area: the cost follows the agents, not the area.
// Both give the same order and the same runs. Bounds and cell keys are worked out on the
// frame's workers, with the same result on any number of them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine::nav {

class NavAgentGrid {
public:
    // Sorts n positions into cells of at least cellSize [Limit: > 0]. Buffers are kept between
    // frames and only grow.
    void build(const core::Vec3* positions, uint32_t n, float cellSize);

    // The runs of cell order (see items()) that cover the 3x3 cells around the cell of
    // items()[k], row by row: [begin[r], end[r]) for r = 0, 1, 2, some of them empty.
    void runsNearItem(uint32_t k, uint32_t (&begin)[3], uint32_t (&end)[3]) const {
        if (dense_) {
            // The grid has an empty border, so a neighbour cell is always a key away.
            const uint32_t key = itemKey_[k];
            const uint32_t* start = cellStart_.data();
            begin[0] = start[key - cols_ - 1];
            end[0] = start[key - cols_ + 2];
            begin[1] = start[key - 1];
            end[1] = start[key + 2];
            begin[2] = start[key + cols_ - 1];
            end[2] = start[key + cols_ + 2];
        } else {
            const Runs& r = runs_[itemKey_[k]];
            for (int row = 0; row < 3; ++row) {
                begin[row] = r.begin[row];
                end[row] = r.end[row];
            }
        }
    }

    // The agents were stored again in the order of items(): item k is now agent k. The cells
    // and their runs stay as they are.
    void renumber();

    // Agent indices in cell order: each cell's agents are contiguous and in index order.
    const std::vector<uint32_t>& items() const { return items_; }
    bool built() const { return built_; }  // the last build placed every agent
    bool dense() const { return dense_; }
    float cellSize() const { return cell_; }
    size_t bytes() const;  // memory held by the buffers

private:
    struct Runs {
        uint32_t begin[3], end[3];
    };
    void buildDense(uint32_t n, uint32_t cells);
    void buildDenseBanded(uint32_t n, uint32_t cells);  // the same on the workers
    void buildSparse(uint32_t n, uint32_t cells);

    float cell_ = 1.0f;
    bool built_ = false, dense_ = true;
    uint32_t cols_ = 0;  // with the border
    std::vector<uint32_t> items_;    // agent indices ordered by cell
    // Per entry of items_: dense, its cell's key; sparse, its occupied cell's index in runs_.
    std::vector<uint32_t> itemKey_;
    std::vector<uint32_t> keys_;       // cell key of each agent
    std::vector<uint32_t> cellStart_;  // dense: offsets into items_ per cell, and the end
    std::vector<Runs> runs_;           // sparse: per occupied cell, in key order
    // Scratch of the sparse sort and cell list.
    std::vector<uint32_t> sortedKeys_, swapItems_, swapKeys_, cellKey_, cellBegin_, histogram_;
    std::vector<uint32_t> bandCount_, bandStart_;  // the dense sort on the workers
    std::vector<float> bounds_;  // per chunk of positions: min x, max x, min z, max z
};

}  // namespace engine::nav
