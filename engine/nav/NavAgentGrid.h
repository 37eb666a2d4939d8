#pragma once
// Uniform grid over agent positions in the xz plane, rebuilt every frame by a counting sort:
// the agents of one cell are contiguous, so a 3x3 neighbourhood query walks nine short runs.
// It covers the agents' own bounds, so it needs no world size.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine::nav {

class NavAgentGrid {
public:
    // Sorts n positions into cells of at least cellSize [Limit: > 0]. Buffers are kept between
    // frames and only grow.
    void build(const core::Vec3* positions, uint32_t n, float cellSize);

    // Calls f(index) for every agent in the 3x3 cells around p (p's own agent included).
    template <class F>
    void forEachNear(const core::Vec3& p, F&& f) const {
        if (cellStart_.empty()) return;
        const int cx = cellX(p.x), cz = cellZ(p.z);
        const int x0 = std::max(cx - 1, 0), x1 = std::min(cx + 1, cols_ - 1);
        const int z0 = std::max(cz - 1, 0), z1 = std::min(cz + 1, rows_ - 1);
        for (int z = z0; z <= z1; ++z) {
            const uint32_t* start = cellStart_.data() + size_t(z) * size_t(cols_);
            const uint32_t begin = start[x0], end = start[x1 + 1];
            for (uint32_t k = begin; k < end; ++k) f(items_[k]);
        }
    }

    // Calls f(begin, end) for the up to three runs of cell order (see items()) that cover the
    // 3x3 cells around p, in the order forEachNear visits them; f returns false to stop.
    template <class F>
    void forEachRunNear(const core::Vec3& p, F&& f) const {
        if (cellStart_.empty()) return;
        const int cx = cellX(p.x), cz = cellZ(p.z);
        const int x0 = std::max(cx - 1, 0), x1 = std::min(cx + 1, cols_ - 1);
        const int z0 = std::max(cz - 1, 0), z1 = std::min(cz + 1, rows_ - 1);
        for (int z = z0; z <= z1; ++z) {
            const uint32_t* start = cellStart_.data() + size_t(z) * size_t(cols_);
            if (!f(start[x0], start[x1 + 1])) return;
        }
    }

    // Agent indices in cell order: each cell's agents are contiguous and in index order.
    const std::vector<uint32_t>& items() const { return items_; }
    bool built() const { return !cellStart_.empty(); }  // the last build placed every agent
    float cellSize() const { return cell_; }

private:
    int cellX(float x) const { return std::clamp(int(std::floor((x - originX_) * inv_)), 0, cols_ - 1); }
    int cellZ(float z) const { return std::clamp(int(std::floor((z - originZ_) * inv_)), 0, rows_ - 1); }

    float cell_ = 1.0f, inv_ = 1.0f;
    float originX_ = 0.0f, originZ_ = 0.0f;
    int cols_ = 0, rows_ = 0;
    std::vector<uint32_t> cellStart_;  // cols * rows + 1 offsets into items_, row-major
    std::vector<uint32_t> items_;      // agent indices ordered by cell
    std::vector<uint32_t> cellOf_;     // cell of each agent
};

}  // namespace engine::nav
