#include "engine/physics/TriggerGrid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Parallel.h"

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

void TriggerGrid::testRun(uint32_t a, uint32_t begin, uint32_t end, const std::vector<Member>& members,
                          std::vector<Pair>& out) const {
    const float ax = bx_[a], az = bz_[a], ar = br_[a];
    const Member& ma = members[bMember_[a]];
    const uint32_t row = bRow_[a];
    for (uint32_t b = begin; b < end; ++b) {
        const float dx = ax - bx_[b], dz = az - bz_[b], rr = ar + br_[b];
        if (dx * dx + dz * dz >= rr * rr) continue;
        const Member& mb = members[bMember_[b]];
        if (!(ma.dynamic || mb.dynamic)) continue;
        if (ma.owner != 0 && ma.owner == mb.owner) continue;
        if (((row >> mb.layer) & 1u) == 0) continue;
        out.push_back(ma.slot < mb.slot ? Pair{ma.slot, mb.slot} : Pair{mb.slot, ma.slot});
    }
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
    gridMembers_.clear();
    for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i)
        (2.0 * members[i].r > cell ? large_ : gridMembers_).push_back(i);

    for (size_t i = 0; i < large_.size(); ++i)
        for (size_t j = i + 1; j < large_.size(); ++j) test(members[large_[i]], members[large_[j]]);
    const size_t gridCount = gridMembers_.size();
    if (gridCount == 0) return;

    float minX = members[gridMembers_[0]].x, maxX = minX, minZ = members[gridMembers_[0]].z, maxZ = minZ;
    for (uint32_t i : gridMembers_) {
        const Member& m = members[i];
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
    cellLayers_.assign(cells, 0);
    for (size_t i = 0; i < gridCount; ++i) {
        const Member& m = members[gridMembers_[i]];
        const auto ix = static_cast<uint32_t>(std::min<int64_t>(cellX(m.x), nx - 1));
        const auto iz = static_cast<uint32_t>(std::min<int64_t>(cellZ(m.z), nz - 1));
        const uint32_t c = ix + iz * nx;
        cellOf_[i] = c;
        ++cellStart_[c + 1];
        cellLayers_[c] |= 1u << m.layer;
    }
    for (uint32_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
    order_.assign(cellStart_.begin(), cellStart_.end() - 1);  // fill cursors
    bx_.resize(gridCount);
    bz_.resize(gridCount);
    br_.resize(gridCount);
    bRow_.resize(gridCount);
    bMember_.resize(gridCount);
    bCell_.resize(gridCount);
    for (size_t i = 0; i < gridCount; ++i) {
        const uint32_t k = order_[cellOf_[i]]++;
        const Member& m = members[gridMembers_[i]];
        bx_[k] = m.x;
        bz_[k] = m.z;
        br_[k] = m.r;
        bRow_[k] = matrix.row(static_cast<int>(m.layer));
        bMember_[k] = gridMembers_[i];
        bCell_[k] = cellOf_[i];
    }

    // Half stencil over the occupied cells: each unordered pair of cells is visited once.
    // Row-major cells make the stencil two runs of members: the rest of this cell with the cell
    // to its right, and the up to three cells of the next row. A run none of whose layers meet
    // the member's is skipped. Runs of whole cells are searched across the workers, each into
    // its own list; the pairs are grouped and sorted afterwards, so their order does not matter.
    const uint32_t chunks = std::max<uint32_t>(1, std::min<uint32_t>(64, uint32_t(gridCount / 1024)));
    if (chunkPairs_.size() < chunks) chunkPairs_.resize(chunks);
    engine::core::Parallel::forRange(chunks, 1, [&](uint32_t cb, uint32_t ce) {
        for (uint32_t chunk = cb; chunk < ce; ++chunk) {
            std::vector<Pair>& out = chunkPairs_[chunk];
            out.clear();
            // The chunk covers the cells whose first member falls in its share of the members.
            uint32_t from = uint32_t(uint64_t(gridCount) * chunk / chunks);
            const uint32_t to = uint32_t(uint64_t(gridCount) * (chunk + 1) / chunks);
            if (from > 0) from = cellStart_[bCell_[from - 1] + 1];  // the cell in progress belongs to the chunk before
            for (uint32_t begin = from, end = 0; begin < to; begin = end) {
                const uint32_t c = bCell_[begin];
                const uint32_t cx = c % nx, cz = c / nx;
                end = cellStart_[c + 1];
                const bool right = cx + 1 < nx;
                const uint32_t end1 = cellStart_[right ? c + 2 : c + 1];
                const uint32_t layers1 = cellLayers_[c] | (right ? cellLayers_[c + 1] : 0u);
                uint32_t begin2 = 0, end2 = 0, layers2 = 0;
                if (cz + 1 < nz) {
                    const uint32_t first = c + nx - (cx > 0 ? 1 : 0), last = c + nx + (right ? 1 : 0);
                    begin2 = cellStart_[first];
                    end2 = cellStart_[last + 1];
                    for (uint32_t o = first; o <= last; ++o) layers2 |= cellLayers_[o];
                }
                for (uint32_t a = begin; a < end; ++a) {
                    if (bRow_[a] & layers1) testRun(a, a + 1, end1, members, out);
                    if (bRow_[a] & layers2) testRun(a, begin2, end2, members, out);
                }
            }
        }
    });
    for (uint32_t chunk = 0; chunk < chunks; ++chunk)
        cur_.insert(cur_.end(), chunkPairs_[chunk].begin(), chunkPairs_[chunk].end());

    // Large circles against the grid members whose centres can reach them.
    for (uint32_t bigIndex : large_) {
        const Member& big = members[bigIndex];
        const double reach = big.r + 0.5 * cell;
        const int64_t x0 = std::max<int64_t>(cellX(big.x - reach), 0), x1 = std::min<int64_t>(cellX(big.x + reach), nx - 1);
        const int64_t z0 = std::max<int64_t>(cellZ(big.z - reach), 0), z1 = std::min<int64_t>(cellZ(big.z + reach), nz - 1);
        const uint32_t row = matrix.row(static_cast<int>(big.layer));
        for (int64_t cz = z0; cz <= z1; ++cz)
            for (int64_t cx = x0; cx <= x1; ++cx) {
                const auto c = static_cast<uint32_t>(cx + cz * nx);
                if ((row & cellLayers_[c]) == 0) continue;
                for (uint32_t b = cellStart_[c], e = cellStart_[c + 1]; b < e; ++b) test(big, members[bMember_[b]]);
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
