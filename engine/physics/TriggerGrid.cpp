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

void TriggerGrid::searchStrip(uint32_t s, const std::vector<Member>& members, const LayerMatrix& matrix) {
    Strip& st = stripData_[s];
    st.pairs.clear();
    const uint32_t nx = nx_;
    const uint32_t z0 = s * rowsPerStrip_, z1 = std::min(nz_, z0 + rowsPerStrip_);
    const bool halo = z1 < nz_;  // the next strip's first row, for the stencil's row below
    const uint32_t ownRows = z1 - z0, rows = ownRows + (halo ? 1 : 0);
    const uint32_t cells = nx * rows, base = z0 * nx;
    const uint32_t k0 = 2 * s, k1 = halo ? 2 * s + 3 : 2 * s + 2;
    const uint32_t stride = classes_ + 1;

    // Counting sort of the strip's members by cell, in member order within a cell: counts,
    // then each cell's end, then filled from the back so each ends at its start.
    st.cellStart.assign(cells + 1, 0);
    st.cellLayers.assign(cells, 0);
    uint32_t total = 0;
    for (uint32_t c = 0; c < chunks_; ++c) {
        const uint32_t* cs = &classStart_[size_t(c) * stride];
        for (uint32_t j = cs[k0]; j < cs[k1]; ++j) {
            const uint32_t i = byClass_[j];
            const uint32_t lc = cellOf_[i] - base;
            ++st.cellStart[lc];
            st.cellLayers[lc] |= 1u << members[i].layer;
        }
        total += cs[k1] - cs[k0];
    }
    {
        uint32_t* start = st.cellStart.data();
        uint32_t run = 0;
        for (uint32_t c = 0; c < cells; ++c) start[c] = run += start[c];
        start[cells] = total;
    }
    st.x.resize(total);
    st.z.resize(total);
    st.r.resize(total);
    st.row.resize(total);
    st.member.resize(total);
    st.cell.resize(total);
    for (uint32_t c = chunks_; c-- > 0;) {
        const uint32_t* cs = &classStart_[size_t(c) * stride];
        for (uint32_t j = cs[k1]; j-- > cs[k0];) {
            const uint32_t i = byClass_[j];
            const uint32_t lc = cellOf_[i] - base;
            const Member& m = members[i];
            const uint32_t k = --st.cellStart[lc];
            st.x[k] = m.x;
            st.z[k] = m.z;
            st.r[k] = m.r;
            st.row[k] = matrix.row(static_cast<int>(m.layer));
            st.member[k] = i;
            st.cell[k] = lc;
        }
    }

    auto testRun = [&](uint32_t a, uint32_t begin, uint32_t end) {
        const float ax = st.x[a], az = st.z[a], ar = st.r[a];
        const uint32_t row = st.row[a];
        const Member& ma = members[st.member[a]];
        for (uint32_t b = begin; b < end; ++b) {
            const float dx = ax - st.x[b], dz = az - st.z[b], rr = ar + st.r[b];
            if (dx * dx + dz * dz >= rr * rr) continue;
            const Member& mb = members[st.member[b]];
            if (((row >> mb.layer) & 1u) == 0 || !(ma.dynamic || mb.dynamic)) continue;
            if (ma.owner != 0 && ma.owner == mb.owner) continue;
            st.pairs.push_back(key(ma.slot, mb.slot));
        }
    };

    // Half stencil over the occupied cells of the strip's own rows: the rest of this cell with
    // the cell to its right, and the up to three cells of the row below, so each unordered pair
    // of cells is visited once. A run none of whose layers meet the member's is skipped.
    const uint32_t ownEnd = st.cellStart[nx * ownRows];
    for (uint32_t begin = 0, end = 0; begin < ownEnd; begin = end) {
        const uint32_t lc = st.cell[begin];
        const uint32_t cx = lc % nx, cz = lc / nx;
        end = st.cellStart[lc + 1];
        const bool right = cx + 1 < nx;
        const uint32_t end1 = st.cellStart[right ? lc + 2 : lc + 1];
        const uint32_t layers1 = st.cellLayers[lc] | (right ? st.cellLayers[lc + 1] : 0u);
        uint32_t begin2 = 0, end2 = 0, layers2 = 0;
        if (cz + 1 < rows) {
            const uint32_t first = lc + nx - (cx > 0 ? 1 : 0), last = lc + nx + (right ? 1 : 0);
            begin2 = st.cellStart[first];
            end2 = st.cellStart[last + 1];
            for (uint32_t o = first; o <= last; ++o) layers2 |= st.cellLayers[o];
        }
        for (uint32_t a = begin; a < end; ++a) {
            if (st.row[a] & layers1) testRun(a, a + 1, end1);
            if (st.row[a] & layers2) testRun(a, begin2, end2);
        }
    }

    // Wide circles against the members of the strip's own rows whose centres can reach them.
    auto cellIndex = [](double v, uint32_t limit) {
        return static_cast<int64_t>(std::clamp(std::floor(v), 0.0, static_cast<double>(limit - 1)));
    };
    for (uint32_t c = 0; c < chunks_; ++c) {
        for (uint32_t bigIndex : chunkData_[c].large) {
            const Member& big = members[bigIndex];
            const double reach = big.r + 0.5 * cell_;
            const int64_t gz0 = std::max<int64_t>(cellIndex((big.z - reach - minZ_) * inv_, nz_), z0);
            const int64_t gz1 = std::min<int64_t>(cellIndex((big.z + reach - minZ_) * inv_, nz_), z1 - 1);
            if (gz0 > gz1) continue;
            const int64_t x0 = cellIndex((big.x - reach - minX_) * inv_, nx);
            const int64_t x1 = cellIndex((big.x + reach - minX_) * inv_, nx);
            const uint32_t row = matrix.row(static_cast<int>(big.layer));
            for (int64_t gz = gz0; gz <= gz1; ++gz)
                for (int64_t gx = x0; gx <= x1; ++gx) {
                    const auto lc = static_cast<uint32_t>(gx + (gz - z0) * nx);
                    if ((row & st.cellLayers[lc]) == 0) continue;
                    for (uint32_t b = st.cellStart[lc], e = st.cellStart[lc + 1]; b < e; ++b) {
                        const float dx = big.x - st.x[b], dz = big.z - st.z[b], rr = big.r + st.r[b];
                        if (dx * dx + dz * dz >= rr * rr) continue;
                        const Member& mb = members[st.member[b]];
                        if (((row >> mb.layer) & 1u) == 0 || !(big.dynamic || mb.dynamic)) continue;
                        if (big.owner != 0 && big.owner == mb.owner) continue;
                        st.pairs.push_back(key(big.slot, mb.slot));
                    }
                }
        }
    }
}

uint32_t TriggerGrid::chunksFor(size_t n) { return static_cast<uint32_t>(std::clamp<size_t>(n / 1024, 1, 64)); }

void TriggerGrid::findPairs(const std::vector<Member>& members, const LayerMatrix& matrix, const Bounds* bounds) {
    cur_.clear();
    const size_t n = members.size();
    if (n < 2) return;

    // Cells one typical diameter wide (twice the 90th-percentile radius unless set), so that
    // overlapping circles of that size sit in the same or adjacent cells. The few larger ones
    // (scan volumes) stay out of the grid and look up the cells they cover.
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

    const double cellLimit = 4.0 * static_cast<double>(n) + 4096.0;
    double nxD = 0, nzD = 0;
    for (;;) {
        nxD = std::floor((static_cast<double>(maxX) - minX) / cell) + 1;
        nzD = std::floor((static_cast<double>(maxZ) - minZ) / cell) + 1;
        if (nxD * nzD <= cellLimit) break;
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
    // Class 2s is strip s's first row (also the row below strip s - 1), 2s + 1 the rest of it.
    classes_ = 2 * strips_;
    classOfRow_.resize(nz_);
    for (uint32_t z = 0; z < nz_; ++z) classOfRow_[z] = 2 * (z / rowsPerStrip_) + (z % rowsPerStrip_ == 0 ? 0 : 1);
    const uint32_t stride = classes_ + 1;
    classStart_.resize(size_t(chunks_) * stride);
    cellOf_.resize(n);
    classOf_.resize(n);
    byClass_.resize(n);

    // Each member's cell, then each chunk's members grouped by class.
    engine::core::Parallel::forRange(chunks_, 1, [&](uint32_t cb, uint32_t ce) {
        for (uint32_t c = cb; c < ce; ++c) {
            Chunk& ch = chunkData_[c];
            ch.large.clear();
            uint32_t* cs = &classStart_[size_t(c) * stride];
            std::fill(cs, cs + stride, 0u);
            const uint32_t b = chunkBegin(c), e = chunkBegin(c + 1);
            for (uint32_t i = b; i < e; ++i) {
                const Member& m = members[i];
                cellOf_[i] = kNoCell;
                // Meets no layer any member is on: it cannot be in a pair.
                if ((matrix.row(static_cast<int>(m.layer)) & present_) == 0) continue;
                if (2.0 * m.r > cell_) {
                    ch.large.push_back(i);
                    continue;
                }
                // Never below the minimum, so truncation is the floor.
                const uint32_t ix = std::min(static_cast<uint32_t>((static_cast<double>(m.x) - minX_) * inv_), nx_ - 1);
                const uint32_t iz = std::min(static_cast<uint32_t>((static_cast<double>(m.z) - minZ_) * inv_), nz_ - 1);
                cellOf_[i] = ix + iz * nx_;
                classOf_[i] = classOfRow_[iz];
                ++cs[classOf_[i] + 1];
            }
            cs[0] = b;
            for (uint32_t k = 0; k < classes_; ++k) cs[k + 1] += cs[k];
            // Fill with cursors cs[k] (each ends at the start of class k + 1), then shift back.
            for (uint32_t i = b; i < e; ++i) {
                if (cellOf_[i] == kNoCell) continue;
                byClass_[cs[classOf_[i]]++] = i;
            }
            for (uint32_t k = classes_; k > 0; --k) cs[k] = cs[k - 1];
            cs[0] = b;
        }
    });

    if (stripData_.size() < strips_) stripData_.resize(strips_);
    engine::core::Parallel::forRange(strips_, 1, [&](uint32_t sb, uint32_t se) {
        for (uint32_t s = sb; s < se; ++s) searchStrip(s, members, matrix);
    });

    // The strips' pairs, then the wide circles' among themselves.
    for (uint32_t s = 0; s < strips_; ++s) cur_.insert(cur_.end(), stripData_[s].pairs.begin(), stripData_[s].pairs.end());
    large_.clear();
    for (uint32_t c = 0; c < chunks_; ++c) large_.insert(large_.end(), chunkData_[c].large.begin(), chunkData_[c].large.end());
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
