#include "engine/nav/NavAgentGrid.h"

namespace engine::nav {

namespace {
// Bounds the prefix sum when agents spread far apart: cells grow instead.
constexpr double kMaxCells = 1 << 20;
}  // namespace

void NavAgentGrid::build(const core::Vec3* positions, uint32_t n, float cellSize) {
    cols_ = rows_ = 0;
    cellStart_.clear();
    if (n == 0) return;
    float minX = positions[0].x, maxX = minX, minZ = positions[0].z, maxZ = minZ;
    for (uint32_t i = 1; i < n; ++i) {
        minX = std::min(minX, positions[i].x);
        maxX = std::max(maxX, positions[i].x);
        minZ = std::min(minZ, positions[i].z);
        maxZ = std::max(maxZ, positions[i].z);
    }
    cell_ = std::max(cellSize, 1e-3f);
    const double spanX = double(maxX - minX), spanZ = double(maxZ - minZ);
    const double estimate = (spanX / cell_ + 1.0) * (spanZ / cell_ + 1.0);
    if (!std::isfinite(estimate)) return;
    if (estimate > kMaxCells) cell_ = float(double(cell_) * std::sqrt(estimate / kMaxCells) * 1.01);
    inv_ = 1.0f / cell_;
    originX_ = minX;
    originZ_ = minZ;
    cols_ = int(spanX * double(inv_)) + 1;
    rows_ = int(spanZ * double(inv_)) + 1;

    cellStart_.assign(size_t(cols_) * size_t(rows_) + 1, 0);
    cellOf_.resize(n);
    items_.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t c = uint32_t(cellZ(positions[i].z)) * uint32_t(cols_) + uint32_t(cellX(positions[i].x));
        cellOf_[i] = c;
        ++cellStart_[c];
    }
    const size_t cells = cellStart_.size() - 1;
    for (size_t c = 1; c < cells; ++c) cellStart_[c] += cellStart_[c - 1];
    cellStart_[cells] = n;
    // Each count now marks its cell's end; filling back to front moves it to the cell's start
    // and keeps agents in index order within a cell.
    for (uint32_t i = n; i-- > 0;) items_[--cellStart_[cellOf_[i]]] = i;
}

}  // namespace engine::nav
