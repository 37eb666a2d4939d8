#include "engine/physics/TriggerGrid.h"

#include <algorithm>
#include <cmath>

namespace engine::physics {

void TriggerGrid::forget(uint32_t slot) {
    if (slot >= forgotten_.size()) forgotten_.resize(slot + 1, 0);
    forgotten_[slot] = 1;
}

void TriggerGrid::clear() {
    prevStart_.clear();
    prevHi_.clear();
    forgotten_.clear();
    cur_.clear();
}

void TriggerGrid::findPairs(const std::vector<Member>& members, const LayerMatrix& matrix) {
    cur_.clear();
    const size_t n = members.size();
    if (n < 2) return;

    auto test = [&](const Member& a, const Member& b) {
        const float dx = a.x - b.x, dz = a.z - b.z, rr = a.r + b.r;
        if (dx * dx + dz * dz >= rr * rr || !(a.dynamic || b.dynamic)) return;
        if (a.owner != 0 && a.owner == b.owner) return;
        if (((matrix.row(static_cast<int>(a.layer)) >> b.layer) & 1u) == 0) return;
        cur_.push_back(a.slot < b.slot ? Pair{a.slot, b.slot} : Pair{b.slot, a.slot});
    };

    // Cells one typical diameter wide (twice the 90th-percentile radius unless set), so that
    // overlapping circles of that size sit in the same or adjacent cells. The few larger ones
    // (scan volumes) stay out of the grid and look up the cells they cover.
    double cell = cellSize_;
    if (!(cell > 0)) {
        radii_.resize(n);
        for (size_t i = 0; i < n; ++i) radii_[i] = members[i].r;
        const size_t k = (n * 9) / 10;
        std::nth_element(radii_.begin(), radii_.begin() + static_cast<std::ptrdiff_t>(k), radii_.end());
        cell = 2.0 * radii_[k];
    }
    if (!(cell > 0)) cell = 1;
    large_.clear();
    sorted_.clear();
    for (const Member& m : members) (2.0 * m.r > cell ? large_ : sorted_).push_back(m);

    for (size_t i = 0; i < large_.size(); ++i)
        for (size_t j = i + 1; j < large_.size(); ++j) test(large_[i], large_[j]);
    const size_t gridCount = sorted_.size();
    if (gridCount == 0) return;

    float minX = sorted_[0].x, maxX = minX, minZ = sorted_[0].z, maxZ = minZ;
    for (const Member& m : sorted_) {
        minX = std::min(minX, m.x);
        maxX = std::max(maxX, m.x);
        minZ = std::min(minZ, m.z);
        maxZ = std::max(maxZ, m.z);
    }
    const double cellLimit = 4.0 * static_cast<double>(gridCount) + 4096.0;
    double nxD = 0, nzD = 0;
    for (;;) {
        nxD = std::floor((static_cast<double>(maxX) - minX) / cell) + 1;
        nzD = std::floor((static_cast<double>(maxZ) - minZ) / cell) + 1;
        if (nxD * nzD <= cellLimit) break;
        cell *= 2;
    }
    const auto nx = static_cast<uint32_t>(nxD);
    const auto nz = static_cast<uint32_t>(nzD);
    const uint32_t cells = nx * nz;
    const double inv = 1.0 / cell;
    auto cellX = [&](double x) {
        const double v = std::floor((x - minX) * inv);
        return static_cast<int64_t>(std::clamp(v, -1.0, static_cast<double>(nx)));
    };
    auto cellZ = [&](double z) {
        const double v = std::floor((z - minZ) * inv);
        return static_cast<int64_t>(std::clamp(v, -1.0, static_cast<double>(nz)));
    };

    // Counting sort of the grid members by cell, so each cell's members are contiguous.
    cellOf_.resize(gridCount);
    cellStart_.assign(cells + 1, 0);
    for (size_t i = 0; i < gridCount; ++i) {
        const auto ix = static_cast<uint32_t>(std::min<int64_t>(cellX(sorted_[i].x), nx - 1));
        const auto iz = static_cast<uint32_t>(std::min<int64_t>(cellZ(sorted_[i].z), nz - 1));
        cellOf_[i] = ix + iz * nx;
        ++cellStart_[cellOf_[i] + 1];
    }
    for (uint32_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
    order_.assign(cellStart_.begin(), cellStart_.end() - 1);  // fill cursors
    bucketed_.resize(gridCount);
    for (size_t i = 0; i < gridCount; ++i) bucketed_[order_[cellOf_[i]]++] = sorted_[i];

    // Half stencil: each unordered pair of cells is visited once.
    constexpr int kNeighbours[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (uint32_t cz = 0; cz < nz; ++cz) {
        for (uint32_t cx = 0; cx < nx; ++cx) {
            const uint32_t c = cx + cz * nx;
            const uint32_t begin = cellStart_[c], end = cellStart_[c + 1];
            if (begin == end) continue;
            for (uint32_t a = begin; a < end; ++a) {
                const Member& ma = bucketed_[a];
                for (uint32_t b = a + 1; b < end; ++b) test(ma, bucketed_[b]);
                for (const auto& off : kNeighbours) {
                    const int64_t ox = static_cast<int64_t>(cx) + off[0];
                    const int64_t oz = static_cast<int64_t>(cz) + off[1];
                    if (ox < 0 || ox >= nx || oz >= nz) continue;
                    const auto o = static_cast<uint32_t>(ox + oz * nx);
                    for (uint32_t b = cellStart_[o], e = cellStart_[o + 1]; b < e; ++b) test(ma, bucketed_[b]);
                }
            }
        }
    }

    // Large circles against the grid members whose centres can reach them.
    for (const Member& big : large_) {
        const double reach = big.r + 0.5 * cell;
        const int64_t x0 = std::max<int64_t>(cellX(big.x - reach), 0), x1 = std::min<int64_t>(cellX(big.x + reach), nx - 1);
        const int64_t z0 = std::max<int64_t>(cellZ(big.z - reach), 0), z1 = std::min<int64_t>(cellZ(big.z + reach), nz - 1);
        for (int64_t cz = z0; cz <= z1; ++cz)
            for (int64_t cx = x0; cx <= x1; ++cx) {
                const auto c = static_cast<uint32_t>(cx + cz * nx);
                for (uint32_t b = cellStart_[c], e = cellStart_[c + 1]; b < e; ++b) test(big, bucketed_[b]);
            }
    }
}

void TriggerGrid::update(const std::vector<Member>& members, const std::vector<Pair>& others, uint32_t slotCount,
                         const LayerMatrix& matrix, std::vector<Pair>& entered) {
    if (forgotten_.size() < slotCount) forgotten_.resize(slotCount, 0);
    findPairs(members, matrix);
    for (const Pair& p : others) cur_.push_back(p.lo < p.hi ? p : Pair{p.hi, p.lo});

    // Group this step's pairs by low slot, each group sorted by high slot.
    curStart_.assign(static_cast<size_t>(slotCount) + 1, 0);
    for (const Pair& p : cur_) ++curStart_[p.lo + 1];
    for (uint32_t s = 0; s < slotCount; ++s) curStart_[s + 1] += curStart_[s];
    curHi_.resize(cur_.size());
    for (const Pair& p : cur_) curHi_[curStart_[p.lo]++] = p.hi;
    for (uint32_t s = slotCount; s > 0; --s) curStart_[s] = curStart_[s - 1];
    curStart_[0] = 0;

    const auto prevSlots = static_cast<uint32_t>(prevStart_.empty() ? 0 : prevStart_.size() - 1);
    for (uint32_t s = 0; s < slotCount; ++s) {
        const uint32_t begin = curStart_[s], end = curStart_[s + 1];
        if (begin == end) continue;
        std::sort(curHi_.begin() + begin, curHi_.begin() + end);
        uint32_t p = 0, pe = 0;
        if (s < prevSlots && !forgotten_[s]) {
            p = prevStart_[s];
            pe = prevStart_[s + 1];
        }
        for (uint32_t i = begin; i < end; ++i) {
            const uint32_t hi = curHi_[i];
            while (p < pe && prevHi_[p] < hi) ++p;
            const bool before = p < pe && prevHi_[p] == hi && !forgotten_[hi];
            if (!before) entered.push_back({s, hi});
        }
    }

    prevStart_.swap(curStart_);
    prevHi_.swap(curHi_);
    std::fill(forgotten_.begin(), forgotten_.end(), 0);
}

}  // namespace engine::physics
