#include "engine/physics/TriggerGrid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Parallel.h"

namespace engine::physics {

namespace {

constexpr uint32_t kNoCell = ~0u;  // a member outside the grid (wide, or meeting no layer present)
// The automatic cell edge is picked again after this many updates with the same member count.
constexpr uint32_t kCellRepick = 32;
// Pairs are sorted and compared with the last step's by ranges of low slots across the workers
// from kRangedPairs on when the one-thread path would sort them by comparison (few pairs for
// the slots, as in a large crowd), and from kRangedManyPairs on in any case (below that the
// one-thread counting sort measured as quick). The parts and ranges follow from the counts
// alone.
constexpr size_t kRangedPairs = 2048, kRangedManyPairs = 65536;
constexpr uint32_t kPairParts = 32, kSlotRanges = 64;

}  // namespace

void TriggerGrid::forget(uint32_t slot) {
    if (slot >= forgotten_.size()) forgotten_.resize(slot + 1, 0);
    if (forgotten_[slot]) return;
    forgotten_[slot] = 1;
    forgottenList_.push_back(slot);
}

void TriggerGrid::clear() {
    prev_.clear();
    cur_.clear();
    for (uint32_t s : forgottenList_) forgotten_[s] = 0;
    forgottenList_.clear();
}

void TriggerGrid::fillStrip(uint32_t s, const std::vector<Member>& members, const LayerMatrix& matrix) {
    const uint32_t nx = nx_;
    const uint32_t z0 = s * rowsPerStrip_, z1 = std::min(nz_, z0 + rowsPerStrip_);
    const uint32_t c0 = z0 * nx, c1 = z1 * nx;
    const uint32_t stride = strips_ + 1;
    uint32_t* start = cellStart_.data();
    uint32_t* layers = cellLayers_.data();
    std::fill(start + c0, start + c1, 0u);
    std::fill(layers + c0, layers + c1, 0u);
    std::fill(largeLayers_.data() + c0, largeLayers_.data() + c1, 0u);
    // near_ has a border of one empty cell all round: rows z0 + 1 to z1 are the strip's, the
    // first strip clears the top border row and the last the bottom one.
    const uint32_t pitch = nx + 2;
    // Only passive members read it.
    uint32_t* near = passive_ != kNoLayer ? near_.data() : nullptr;
    if (near) std::fill(near + size_t(z0 + (s == 0 ? 0 : 1)) * pitch, near + size_t(z1 + (z1 == nz_ ? 2 : 1)) * pitch, 0u);

    // Counting sort of the strip's members by cell, in member order within a cell: counts,
    // then each cell's end, then filled from the back so each ends at its start.
    for (uint32_t c = 0; c < chunks_; ++c) {
        const uint32_t* cs = &stripStart_[size_t(c) * stride];
        for (uint32_t j = cs[s]; j < cs[s + 1]; ++j) {
            const uint32_t i = byStrip_[j];
            const uint32_t packed = cellOf_[i];
            const uint32_t lc = (packed >> 16) * nx + (packed & 0xFFFFu);
            ++start[lc];
            layers[lc] |= 1u << members[i].layer;
        }
    }
    {
        uint32_t run = stripBase_[s];
        for (uint32_t c = c0; c < c1; ++c) start[c] = run += start[c];
    }
    for (uint32_t c = chunks_; c-- > 0;) {
        const uint32_t* cs = &stripStart_[size_t(c) * stride];
        for (uint32_t j = cs[s + 1]; j-- > cs[s];) {
            const uint32_t i = byStrip_[j];
            const uint32_t packed = cellOf_[i];
            const uint32_t lc = (packed >> 16) * nx + (packed & 0xFFFFu);
            const Member& m = members[i];
            const uint32_t k = --start[lc];
            const uint32_t bit = 1u << m.layer;
            if (near) {
                uint32_t* n3 = near + size_t((packed >> 16) + 1) * pitch + (packed & 0xFFFFu);
                n3[0] |= bit;
                n3[1] |= bit;
                n3[2] |= bit;
            }
            ax_[k] = m.x;
            az_[k] = m.z;
            ar_[k] = m.r;
            ameets_[k] = matrix.row(static_cast<int>(m.layer));
            abit_[k] = bit;
            amember_[k] = i;
            acell_[k] = lc;
        }
    }

    // The strip's cells that a wide circle's members can have their centre in: within its
    // radius and half a cell (the widest a binned member is).
    auto cellIndex = [](double v, uint32_t limit) {
        return static_cast<int64_t>(std::clamp(std::floor(v), 0.0, static_cast<double>(limit - 1)));
    };
    for (const uint32_t bigIndex : large_) {
        const Member& big = members[bigIndex];
        const double reach = big.r + 0.5 * cell_;
        const int64_t gz0 = std::max<int64_t>(cellIndex((big.z - reach - minZ_) * inv_, nz_), z0);
        const int64_t gz1 = std::min<int64_t>(cellIndex((big.z + reach - minZ_) * inv_, nz_), z1 - 1);
        if (gz0 > gz1) continue;
        const int64_t x0 = cellIndex((big.x - reach - minX_) * inv_, nx);
        const int64_t x1 = cellIndex((big.x + reach - minX_) * inv_, nx);
        const uint32_t bit = 1u << big.layer;
        for (int64_t gz = gz0; gz <= gz1; ++gz)
            for (int64_t gx = x0; gx <= x1; ++gx) {
                largeLayers_[static_cast<size_t>(gz * nx + gx)] |= bit;
                if (near) near[static_cast<size_t>((gz + 1) * pitch + gx + 1)] |= bit;
            }
    }
}

void TriggerGrid::testLarge(const Member& m, uint32_t meets, const std::vector<Member>& members,
                            std::vector<Key>& out) const {
    for (const uint32_t bigIndex : large_) {
        const Member& big = members[bigIndex];
        if (((meets >> big.layer) & 1u) == 0) continue;
        const float dx = big.x - m.x, dz = big.z - m.z, rr = big.r + m.r;
        if (dx * dx + dz * dz >= rr * rr || !(big.dynamic || m.dynamic)) continue;
        if (big.owner != 0 && big.owner == m.owner) continue;
        out.push_back(key(big.slot, m.slot));
    }
}

void TriggerGrid::searchStrip(uint32_t s, const std::vector<Member>& members) {
    std::vector<Key>& pairs = stripPairs_[s];
    pairs.clear();
    const uint32_t nx = nx_;
    const uint32_t* start = cellStart_.data();
    const uint32_t* layers = cellLayers_.data();

    auto testRun = [&](uint32_t a, uint32_t begin, uint32_t end) {
        const float ax = ax_[a], az = az_[a], ar = ar_[a];
        const uint32_t meets = ameets_[a];
        const Member& ma = members[amember_[a]];
        for (uint32_t b = begin; b < end; ++b) {
            if ((meets & abit_[b]) == 0) continue;
            const float dx = ax - ax_[b], dz = az - az_[b], rr = ar + ar_[b];
            if (dx * dx + dz * dz >= rr * rr) continue;
            const Member& mb = members[amember_[b]];
            if (!(ma.dynamic || mb.dynamic)) continue;
            if (ma.owner != 0 && ma.owner == mb.owner) continue;
            pairs.push_back(key(ma.slot, mb.slot));
        }
    };

    // Half stencil over the strip's occupied cells: the rest of this cell with the cell to its
    // right, and the up to three cells of the row below (the next strip's for its last row), so
    // each unordered pair of cells is visited once. A run none of whose layers meet the
    // member's is skipped.
    for (uint32_t begin = stripBase_[s], stop = stripBase_[s + 1], end = begin; begin < stop; begin = end) {
        const uint32_t lc = acell_[begin];
        const uint32_t cz = lc / nx, cx = lc - cz * nx;
        end = start[lc + 1];
        const bool right = cx + 1 < nx;
        const uint32_t end1 = start[right ? lc + 2 : lc + 1];
        const uint32_t layers1 = layers[lc] | (right ? layers[lc + 1] : 0u);
        uint32_t begin2 = 0, end2 = 0, layers2 = 0;
        if (cz + 1 < nz_) {
            const uint32_t first = lc + nx - (cx > 0 ? 1 : 0), last = lc + nx + (right ? 1 : 0);
            begin2 = start[first];
            end2 = start[last + 1];
            for (uint32_t o = first; o <= last; ++o) layers2 |= layers[o];
        }
        const uint32_t large = largeLayers_[lc];
        for (uint32_t a = begin; a < end; ++a) {
            const uint32_t meets = ameets_[a];
            if (meets & layers1) testRun(a, a + 1, end1);
            if (meets & layers2) testRun(a, begin2, end2);
            if (meets & large) testLarge(members[amember_[a]], meets, members, pairs);
        }
    }
}

void TriggerGrid::searchPassive(uint32_t c, const std::vector<Member>& members) {
    Chunk& ch = chunkData_[c];
    ch.pairs.clear();
    const uint32_t nx = nx_, nz = nz_;
    const uint32_t* start = cellStart_.data();
    const uint32_t* large = largeLayers_.data();
    const uint32_t* near = near_.data();
    const uint32_t pitch = nx + 2;
    const uint32_t row = passiveMeets_;
    // Its own layer does not meet itself: only the binned members and the wide circles can
    // meet it, in the three by three cells about its own (the cells of a row are one run of
    // the binned members).
    for (const uint32_t i : ch.passive) {
        const uint32_t packed = cellOf_[i];
        const uint32_t cz = packed >> 16, cx = packed & 0xFFFFu;
        // Nothing that meets it has its centre within a cell of its own: passed over.
        const uint32_t* n = near + size_t(cz + 1) * pitch + cx + 1;
        if ((row & (n[0] | n[-int64_t(pitch)] | n[pitch])) == 0) continue;
        const uint32_t x0 = cx > 0 ? cx - 1 : 0, x1 = cx + 1 < nx ? cx + 2 : cx + 1;
        const uint32_t z0 = cz > 0 ? cz - 1 : 0, z1 = cz + 1 < nz ? cz + 1 : cz;
        const uint32_t lc = cz * nx + cx;
        const bool wide = (row & large[lc]) != 0;
        const uint32_t* rowStart = start + size_t(z0) * nx;
        for (uint32_t z = z0; z <= z1; ++z, rowStart += nx) {
            const uint32_t kb = rowStart[x0], ke = rowStart[x1];
            if (kb == ke) continue;
            const Member& m = members[i];
            for (uint32_t k = kb; k < ke; ++k) {
                if ((row & abit_[k]) == 0) continue;
                const float dx = m.x - ax_[k], dz = m.z - az_[k], rr = m.r + ar_[k];
                if (dx * dx + dz * dz >= rr * rr) continue;
                const Member& mb = members[amember_[k]];
                if (!(m.dynamic || mb.dynamic)) continue;
                if (m.owner != 0 && m.owner == mb.owner) continue;
                ch.pairs.push_back(key(m.slot, mb.slot));
            }
        }
        if (wide) testLarge(members[i], row, members, ch.pairs);
    }
}

uint32_t TriggerGrid::chunksFor(size_t n) { return static_cast<uint32_t>(std::clamp<size_t>(n / 1024, 1, 64)); }

void TriggerGrid::findPairs(const std::vector<Member>& members, const LayerMatrix& matrix, const Bounds* bounds) {
    cur_.clear();
    const size_t n = members.size();
    if (n < 2) return;

    // Cells one typical diameter wide (twice the 90th-percentile radius unless set), so that
    // overlapping circles of that size sit in the same or adjacent cells; two diameters when
    // most members are passive (few are binned, and then the cells to clear and walk cost
    // more than the candidates the narrower cells save). The few circles wider than a cell
    // (scan volumes) stay out of the grid and are looked up from the cells they reach.
    double cell = cellSize_;
    if (!(cell > 0)) {
        if (n != autoCellCount_ || ++autoCellAge_ >= kCellRepick) {
            radii_.resize(n);
            for (size_t i = 0; i < n; ++i) radii_[i] = members[i].r;
            const size_t k = (n * 9) / 10;
            std::nth_element(radii_.begin(), radii_.begin() + static_cast<std::ptrdiff_t>(k), radii_.end());
            autoCell_ = 2.0 * radii_[k];
            autoCellCount_ = n;
            autoCellAge_ = 0;
        }
        cell = autoCell_;
        if (passive_ != kNoLayer && 2 * size_t(passiveCount_) > n) cell *= 2;
    }
    if (!(cell > 0)) cell = 1;

    // Bounds and layers of the members, by chunks of the list.
    chunks_ = chunksFor(n);
    if (chunkData_.size() < chunks_) chunkData_.resize(chunks_);
    auto chunkBegin = [&](uint32_t c) { return static_cast<uint32_t>(uint64_t(n) * c / chunks_); };
    if (bounds) {
        for (uint32_t c = 0; c < chunks_; ++c) {
            Chunk& ch = chunkData_[c];
            ch.minX = bounds[c].minX;
            ch.maxX = bounds[c].maxX;
            ch.minZ = bounds[c].minZ;
            ch.maxZ = bounds[c].maxZ;
            ch.layers = bounds[c].layers;
        }
    } else {
        engine::core::Parallel::forRange(chunks_, 1, [&](uint32_t cb, uint32_t ce) {
            for (uint32_t c = cb; c < ce; ++c) {
                Chunk& ch = chunkData_[c];
                const uint32_t b = chunkBegin(c), e = chunkBegin(c + 1);
                float minX = members[b].x, maxX = minX, minZ = members[b].z, maxZ = minZ;
                uint32_t layers = 0;
                for (uint32_t i = b; i < e; ++i) {
                    const Member& m = members[i];
                    minX = std::min(minX, m.x);
                    maxX = std::max(maxX, m.x);
                    minZ = std::min(minZ, m.z);
                    maxZ = std::max(maxZ, m.z);
                    layers |= 1u << m.layer;
                }
                ch.minX = minX;
                ch.maxX = maxX;
                ch.minZ = minZ;
                ch.maxZ = maxZ;
                ch.layers = layers;
            }
        });
    }
    float minX = chunkData_[0].minX, maxX = chunkData_[0].maxX, minZ = chunkData_[0].minZ, maxZ = chunkData_[0].maxZ;
    present_ = 0;
    for (uint32_t c = 0; c < chunks_; ++c) {
        const Chunk& ch = chunkData_[c];
        minX = std::min(minX, ch.minX);
        maxX = std::max(maxX, ch.maxX);
        minZ = std::min(minZ, ch.minZ);
        maxZ = std::max(maxZ, ch.maxZ);
        present_ |= ch.layers;
    }
    // The passive layer picked by the last update's counts still has to not meet itself now.
    if (passive_ != kNoLayer && matrix.get(static_cast<int>(passive_), static_cast<int>(passive_))) passive_ = kNoLayer;
    passiveMeets_ = passive_ != kNoLayer ? matrix.row(static_cast<int>(passive_)) : 0u;

    const double cellLimit = 4.0 * static_cast<double>(n) + 4096.0;
    double nxD = 0, nzD = 0;
    for (;;) {
        nxD = std::floor((static_cast<double>(maxX) - minX) / cell) + 1;
        nzD = std::floor((static_cast<double>(maxZ) - minZ) / cell) + 1;
        // Cells are also kept as (row << 16) | column.
        if (nxD * nzD <= cellLimit && nxD < 0xFFFF && nzD < 0xFFFF) break;
        cell *= 2;
    }
    cell_ = cell;
    inv_ = 1.0 / cell;
    minX_ = minX;
    minZ_ = minZ;
    nx_ = static_cast<uint32_t>(nxD);
    nz_ = static_cast<uint32_t>(nzD);
    // Strips of whole cell rows; their count follows from the member count, never the threads.
    const uint32_t wanted = std::min<uint32_t>(nz_, static_cast<uint32_t>(std::clamp<size_t>(n / 512, 1, 64)));
    rowsPerStrip_ = (nz_ + wanted - 1) / wanted;
    strips_ = (nz_ + rowsPerStrip_ - 1) / rowsPerStrip_;
    stripOfRow_.resize(nz_);
    for (uint32_t z = 0; z < nz_; ++z) stripOfRow_[z] = z / rowsPerStrip_;
    const uint32_t stride = strips_ + 1;
    stripStart_.resize(size_t(chunks_) * stride);
    cellOf_.resize(n);
    stripOf_.resize(n);
    byStrip_.resize(n);

    // Each member's cell, then each chunk's binned members grouped by strip. A passive member
    // is marked with strip strips_ and left out; a wide one or one that meets no layer present
    // with kNoCell.
    const uint32_t passive = passive_;
    engine::core::Parallel::forRange(chunks_, 1, [&](uint32_t cb, uint32_t ce) {
        for (uint32_t c = cb; c < ce; ++c) {
            Chunk& ch = chunkData_[c];
            ch.large.clear();
            ch.passive.clear();
            std::fill(std::begin(ch.layerCount), std::end(ch.layerCount), 0u);
            uint32_t* cs = &stripStart_[size_t(c) * stride];
            std::fill(cs, cs + stride, 0u);
            const uint32_t b = chunkBegin(c), e = chunkBegin(c + 1);
            // The layout in locals: the stores below could alias the members.
            const double originX = minX_, originZ = minZ_, inv = inv_;
            const float halfCell = static_cast<float>(0.5 * cell_);  // exact: a float times a power of two
            const uint32_t lastX = nx_ - 1, lastZ = nz_ - 1, present = present_, passiveStrip = strips_;
            const uint32_t* stripOfRow = stripOfRow_.data();
            uint32_t* cellOf = cellOf_.data();
            uint32_t* stripOf = stripOf_.data();
            for (uint32_t i = b; i < e; ++i) {
                const Member& m = members[i];
                ++ch.layerCount[m.layer];
                // Meets no layer any member is on: it cannot be in a pair.
                if ((matrix.row(static_cast<int>(m.layer)) & present) == 0 || m.r > halfCell) {
                    cellOf[i] = kNoCell;
                    stripOf[i] = kNoCell;
                    if (m.r > halfCell && (matrix.row(static_cast<int>(m.layer)) & present) != 0) ch.large.push_back(i);
                    continue;
                }
                // Never below the minimum, so truncation is the floor.
                const uint32_t ix = std::min(static_cast<uint32_t>((static_cast<double>(m.x) - originX) * inv), lastX);
                const uint32_t iz = std::min(static_cast<uint32_t>((static_cast<double>(m.z) - originZ) * inv), lastZ);
                cellOf[i] = (iz << 16) | ix;
                if (m.layer == passive) {
                    stripOf[i] = passiveStrip;
                    ch.passive.push_back(i);
                    continue;
                }
                const uint32_t strip = stripOfRow[iz];
                stripOf[i] = strip;
                ++cs[strip + 1];
            }
            cs[0] = b;
            for (uint32_t k = 0; k < strips_; ++k) cs[k + 1] += cs[k];
            // Fill with cursors cs[k] (each ends at the start of strip k + 1), then shift back.
            uint32_t* byStrip = byStrip_.data();
            for (uint32_t i = b; i < e; ++i) {
                if (stripOf[i] >= passiveStrip) continue;
                byStrip[cs[stripOf[i]]++] = i;
            }
            for (uint32_t k = strips_; k > 0; --k) cs[k] = cs[k - 1];
            cs[0] = b;
        }
    });

    // Where each strip's members start in the cell-ordered arrays.
    stripBase_.assign(size_t(strips_) + 1, 0);
    for (uint32_t s = 0; s < strips_; ++s) {
        uint32_t count = 0;
        for (uint32_t c = 0; c < chunks_; ++c) count += stripStart_[size_t(c) * stride + s + 1] - stripStart_[size_t(c) * stride + s];
        stripBase_[s + 1] = stripBase_[s] + count;
    }
    const uint32_t binned = stripBase_[strips_];
    ax_.resize(binned);
    az_.resize(binned);
    ar_.resize(binned);
    ameets_.resize(binned);
    abit_.resize(binned);
    amember_.resize(binned);
    acell_.resize(binned);
    const size_t cells = size_t(nx_) * nz_;
    cellStart_.resize(cells + 1);
    cellLayers_.resize(cells);
    largeLayers_.resize(cells);
    cellStart_[cells] = binned;
    near_.resize(size_t(nx_ + 2) * (nz_ + 2));
    large_.clear();
    for (uint32_t c = 0; c < chunks_; ++c) large_.insert(large_.end(), chunkData_[c].large.begin(), chunkData_[c].large.end());

    if (stripPairs_.size() < strips_) stripPairs_.resize(strips_);
    engine::core::Parallel::forRange(strips_, 1, [&](uint32_t sb, uint32_t se) {
        for (uint32_t s = sb; s < se; ++s) fillStrip(s, members, matrix);
    });
    // Strips search their binned members, chunks their passive ones.
    engine::core::Parallel::forRange(strips_ + chunks_, 1, [&](uint32_t tb, uint32_t te) {
        for (uint32_t t = tb; t < te; ++t) {
            if (t < strips_)
                searchStrip(t, members);
            else
                searchPassive(t - strips_, members);
        }
    });

    // The passive layer of the next update: the most numerous one that does not meet itself.
    {
        uint32_t best = kNoLayer, bestCount = 0;
        for (uint32_t layer = 0; layer < 32; ++layer) {
            if (matrix.get(static_cast<int>(layer), static_cast<int>(layer))) continue;
            uint32_t count = 0;
            for (uint32_t c = 0; c < chunks_; ++c) count += chunkData_[c].layerCount[layer];
            if (count > bestCount) {
                best = layer;
                bestCount = count;
            }
        }
        passive_ = best;
        passiveCount_ = bestCount;
    }

    // The strips' and chunks' pairs, then the wide circles' among themselves.
    for (uint32_t s = 0; s < strips_; ++s) cur_.insert(cur_.end(), stripPairs_[s].begin(), stripPairs_[s].end());
    for (uint32_t c = 0; c < chunks_; ++c) cur_.insert(cur_.end(), chunkData_[c].pairs.begin(), chunkData_[c].pairs.end());
    for (size_t i = 0; i < large_.size(); ++i)
        for (size_t j = i + 1; j < large_.size(); ++j) {
            const Member& a = members[large_[i]];
            const Member& b = members[large_[j]];
            const float dx = a.x - b.x, dz = a.z - b.z, rr = a.r + b.r;
            if (dx * dx + dz * dz >= rr * rr || !(a.dynamic || b.dynamic)) continue;
            if (a.owner != 0 && a.owner == b.owner) continue;
            if (((matrix.row(static_cast<int>(a.layer)) >> b.layer) & 1u) == 0) continue;
            cur_.push_back(key(a.slot, b.slot));
        }
}

void TriggerGrid::sortPairs(uint32_t slotCount) {
    const size_t n = cur_.size();
    if (n < 256 || n * 8 < slotCount) {
        std::sort(cur_.begin(), cur_.end());
        return;
    }
    // Many pairs for the slots (a packed crowd): grouped by low slot with a counting sort, each
    // group then sorted by high slot. The same order as sorting the whole list.
    slotStart_.assign(size_t(slotCount) + 1, 0);
    for (const Key k : cur_) ++slotStart_[(k >> 32) + 1];
    for (uint32_t s = 0; s < slotCount; ++s) slotStart_[s + 1] += slotStart_[s];
    merge_.resize(n);
    for (const Key k : cur_) merge_[slotStart_[k >> 32]++] = k;
    // Each start has moved to the next group's start.
    for (uint32_t s = 0, begin = 0; s < slotCount; ++s) {
        const uint32_t end = slotStart_[s];
        if (end - begin > 1) std::sort(merge_.begin() + begin, merge_.begin() + end);
        begin = end;
    }
    cur_.swap(merge_);
}

void TriggerGrid::comparePairs(uint32_t slotCount, std::vector<Pair>& entered) {
    const size_t n = cur_.size();
    if (slotCount > 0 && ((n >= kRangedPairs && n * 8 < slotCount) || n >= kRangedManyPairs)) {
        comparePairsByRanges(slotCount, entered);
        return;
    }
    sortPairs(slotCount);
    cur_.erase(std::unique(cur_.begin(), cur_.end()), cur_.end());
    // This step's pairs against the last step's, both sorted: the new ones have entered.
    size_t p = 0;
    const size_t pe = prev_.size();
    for (const Key k : cur_) {
        while (p < pe && prev_[p] < k) ++p;
        const auto lo = static_cast<uint32_t>(k >> 32), hi = static_cast<uint32_t>(k);
        const bool before = p < pe && prev_[p] == k && !forgotten_[lo] && !forgotten_[hi];
        if (!before) entered.push_back({lo, hi});
    }
}

void TriggerGrid::comparePairsByRanges(uint32_t slotCount, std::vector<Pair>& entered) {
    // Range r holds the low slots from firstSlot(r) on; a pair's range is lo * ranges / slotCount.
    const size_t n = cur_.size();
    constexpr uint32_t P = kPairParts, R = kSlotRanges;
    auto rangeOf = [slotCount](Key k) { return std::min<uint32_t>(static_cast<uint32_t>((k >> 32) * R / slotCount), R - 1); };
    auto firstSlot = [slotCount](uint32_t r) { return (uint64_t(r) * slotCount + R - 1) / R; };
    auto partBegin = [n](uint32_t p) { return static_cast<size_t>(uint64_t(n) * p / P); };
    rangeCount_.assign(size_t(P) * R, 0);
    engine::core::Parallel::forRange(P, 1, [&](uint32_t pb, uint32_t pe) {
        for (uint32_t p = pb; p < pe; ++p) {
            uint32_t* count = &rangeCount_[size_t(p) * R];
            for (size_t i = partBegin(p), e = partBegin(p + 1); i < e; ++i) ++count[rangeOf(cur_[i])];
        }
    });
    // Each part's cursor into each range: ranges in order, parts in order within a range.
    rangeStart_.resize(R + 1);
    uint32_t at = 0;
    for (uint32_t r = 0; r < R; ++r) {
        rangeStart_[r] = at;
        for (uint32_t p = 0; p < P; ++p) {
            const uint32_t c = rangeCount_[size_t(p) * R + r];
            rangeCount_[size_t(p) * R + r] = at;
            at += c;
        }
    }
    rangeStart_[R] = at;
    merge_.resize(n);
    engine::core::Parallel::forRange(P, 1, [&](uint32_t pb, uint32_t pe) {
        for (uint32_t p = pb; p < pe; ++p) {
            uint32_t* cursor = &rangeCount_[size_t(p) * R];
            for (size_t i = partBegin(p), e = partBegin(p + 1); i < e; ++i) merge_[cursor[rangeOf(cur_[i])]++] = cur_[i];
        }
    });
    // Each range sorted without repeats and compared with the same range of the last step's.
    rangeLength_.resize(R + 1);
    rangeEntered_.resize(R);
    rangeSlots_.resize(R);
    sorted_.resize(n);
    engine::core::Parallel::forRange(R, 1, [&](uint32_t rb, uint32_t re) {
        for (uint32_t r = rb; r < re; ++r) {
            const auto begin = merge_.begin() + rangeStart_[r], end = merge_.begin() + rangeStart_[r + 1];
            // By low slot with a counting sort, then each low slot's few by high slot: the same
            // order as sorting the range whole.
            const uint64_t first = firstSlot(r);
            const auto span = static_cast<size_t>((r + 1 < R ? firstSlot(r + 1) : uint64_t(slotCount)) - first);
            if (span == 0) {
                std::sort(begin, end);
            } else {
                std::vector<uint32_t>& at = rangeSlots_[r];
                at.assign(span + 1, 0);
                for (auto it = begin; it != end; ++it) ++at[std::min<size_t>((*it >> 32) - first, span - 1) + 1];
                for (size_t i = 0; i < span; ++i) at[i + 1] += at[i];
                Key* dst = sorted_.data() + rangeStart_[r];
                for (auto it = begin; it != end; ++it) dst[at[std::min<size_t>((*it >> 32) - first, span - 1)]++] = *it;
                for (size_t i = 0, from = 0; i < span; ++i) {
                    const size_t to = at[i];  // each start has moved to the next group's start
                    if (to - from > 1) std::sort(dst + from, dst + to);
                    from = to;
                }
                std::copy(dst, dst + (end - begin), begin);
            }
            const auto last = std::unique(begin, end);
            rangeLength_[r] = static_cast<uint32_t>(last - begin);
            std::vector<Pair>& out = rangeEntered_[r];
            out.clear();
            auto p = std::lower_bound(prev_.begin(), prev_.end(), Key(firstSlot(r)) << 32);
            const auto pe = r + 1 < R ? std::lower_bound(p, prev_.end(), Key(firstSlot(r + 1)) << 32) : prev_.end();
            for (auto it = begin; it != last; ++it) {
                const Key k = *it;
                while (p < pe && *p < k) ++p;
                const auto lo = static_cast<uint32_t>(k >> 32), hi = static_cast<uint32_t>(k);
                const bool before = p < pe && *p == k && !forgotten_[lo] && !forgotten_[hi];
                if (!before) out.push_back({lo, hi});
            }
        }
    });
    // The ranges joined in order.
    uint32_t total = 0;
    for (uint32_t r = 0; r < R; ++r) {
        const uint32_t len = rangeLength_[r];
        rangeLength_[r] = total;
        total += len;
    }
    cur_.resize(total);
    engine::core::Parallel::forRange(R, 1, [&](uint32_t rb, uint32_t re) {
        for (uint32_t r = rb; r < re; ++r) {
            const uint32_t len = (r + 1 < R ? rangeLength_[r + 1] : total) - rangeLength_[r];
            std::copy_n(merge_.begin() + rangeStart_[r], len, cur_.begin() + rangeLength_[r]);
        }
    });
    for (uint32_t r = 0; r < R; ++r) entered.insert(entered.end(), rangeEntered_[r].begin(), rangeEntered_[r].end());
}

void TriggerGrid::update(const std::vector<Member>& members, const std::vector<Pair>& others, uint32_t slotCount,
                         const LayerMatrix& matrix, std::vector<Pair>& entered, const Bounds* bounds) {
    if (forgotten_.size() < slotCount) forgotten_.resize(slotCount, 0);
    findPairs(members, matrix, bounds);
    for (const Pair& p : others) cur_.push_back(key(p.lo, p.hi));
    comparePairs(slotCount, entered);
    prev_.swap(cur_);
    for (uint32_t s : forgottenList_) forgotten_[s] = 0;
    forgottenList_.clear();
}

}  // namespace engine::physics
