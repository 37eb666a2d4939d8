#include "engine/nav/NavAgentGrid.h"
#include "engine/nav/NavScratch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "engine/core/Parallel.h"

namespace engine::nav {

namespace {
// Bounds the cell keys when agents spread far apart: cells grow instead.
constexpr double kMaxCells = 1 << 20;
constexpr int kRadixBits = 11;
constexpr uint32_t kRadix = 1u << kRadixBits;
// Agents per chunk of the parallel passes over positions.
constexpr uint32_t kChunk = 1024;
// Key bands of the dense sort on the workers.
constexpr uint32_t kBands = 64;
}  // namespace

size_t NavAgentGrid::bytes() const {
    size_t b = runs_.capacity() * sizeof(Runs);
    b += bounds_.capacity() * sizeof(float);
    for (const auto* v : {&items_, &itemKey_, &keys_, &cellStart_, &sortedKeys_, &swapItems_, &swapKeys_, &cellKey_,
                          &cellBegin_, &histogram_, &bandCount_, &bandStart_})
        b += v->capacity() * sizeof(uint32_t);
    return b;
}

void NavAgentGrid::build(const core::Vec3* positions, uint32_t n, float cellSize) {
    built_ = false;
    // The lists keep their length between builds (resized below, not cleared and zero-filled
    // again each frame); a build that places no one leaves them empty.
    if (n == 0) {
        items_.clear();
        itemKey_.clear();
        return;
    }
    // Bounds per chunk on the workers, then over the chunks (minima and maxima are exact, so
    // any split gives the same).
    const uint32_t chunks = (n + kChunk - 1) / kChunk;
    bounds_.resize(size_t(chunks) * 4);
    core::Parallel::forRange(chunks, 1, [&](uint32_t b, uint32_t e) {
        for (uint32_t c = b; c < e; ++c) {
            const uint32_t first = c * kChunk, last = std::min(n, first + kChunk);
            float x0 = positions[first].x, x1 = x0, z0 = positions[first].z, z1 = z0;
            for (uint32_t i = first + 1; i < last; ++i) {
                x0 = std::min(x0, positions[i].x);
                x1 = std::max(x1, positions[i].x);
                z0 = std::min(z0, positions[i].z);
                z1 = std::max(z1, positions[i].z);
            }
            float* out = &bounds_[size_t(c) * 4];
            out[0] = x0;
            out[1] = x1;
            out[2] = z0;
            out[3] = z1;
        }
    });
    float minX = bounds_[0], maxX = bounds_[1], minZ = bounds_[2], maxZ = bounds_[3];
    for (uint32_t c = 1; c < chunks; ++c) {
        minX = std::min(minX, bounds_[size_t(c) * 4]);
        maxX = std::max(maxX, bounds_[size_t(c) * 4 + 1]);
        minZ = std::min(minZ, bounds_[size_t(c) * 4 + 2]);
        maxZ = std::max(maxZ, bounds_[size_t(c) * 4 + 3]);
    }
    cell_ = std::max(cellSize, 1e-3f);
    const double spanX = double(maxX - minX), spanZ = double(maxZ - minZ);
    const double estimate = (spanX / cell_ + 1.0) * (spanZ / cell_ + 1.0);
    if (!std::isfinite(estimate)) {
        items_.clear();
        itemKey_.clear();
        return;
    }
    if (estimate > kMaxCells) cell_ = float(double(cell_) * std::sqrt(estimate / kMaxCells) * 1.01);
    const float inv = 1.0f / cell_;
    const int cols = int(spanX * double(inv)) + 1;
    const int rows = int(spanZ * double(inv)) + 1;
    // One empty cell of border all round: every cell has all eight neighbours.
    cols_ = uint32_t(cols) + 2;
    const uint32_t cells = cols_ * (uint32_t(rows) + 2);

    fitTo(keys_, n);
    core::Parallel::forRange(n, kChunk, [&](uint32_t b, uint32_t e) {
        for (uint32_t i = b; i < e; ++i) {
            // Offsets from the minimum are never negative, so truncation is the floor.
            const int cx = std::min(int((positions[i].x - minX) * inv), cols - 1);
            const int cz = std::min(int((positions[i].z - minZ) * inv), rows - 1);
            keys_[i] = uint32_t(cz + 1) * cols_ + uint32_t(cx + 1);
        }
    });
    fitTo(items_, n);
    fitTo(itemKey_, n);
    dense_ = uint64_t(cells) <= 16 * uint64_t(n) + 1024;
    if (dense_)
        buildDense(n, cells);
    else
        buildSparse(n, cells);
    built_ = true;
}

void NavAgentGrid::renumber() {
    const auto n = uint32_t(items_.size());
    core::Parallel::forRange(n, kChunk, [&](uint32_t b, uint32_t e) {
        for (uint32_t k = b; k < e; ++k) items_[k] = k;
    });
}

void NavAgentGrid::buildDense(uint32_t n, uint32_t cells) {
    if (core::Parallel::threads() > 1 && n >= 8192) {
        buildDenseBanded(n, cells);
        return;
    }
    cellStart_.assign(size_t(cells) + 1, 0);
    for (uint32_t i = 0; i < n; ++i) ++cellStart_[keys_[i]];
    for (size_t c = 1; c < cells; ++c) cellStart_[c] += cellStart_[c - 1];
    cellStart_[cells] = n;
    // Each count now marks its cell's end; filling back to front moves it to the cell's start
    // and keeps agents in index order within a cell.
    for (uint32_t i = n; i-- > 0;) items_[--cellStart_[keys_[i]]] = i;
    for (uint32_t k = 0; k < n; ++k) itemKey_[k] = keys_[items_[k]];
}

// The same counting sort split across the workers: the cells are cut into bands of whole
// keys; each chunk of agents counts how many of its agents fall in each band, those counts
// place every chunk's agents of a band after the earlier chunks' (so a band holds its agents in
// index order), and each band then sorts its own agents over its own cells. A stable sort of
// index-ordered agents within a band is the whole sort's order there, so the result is the
// serial one on any number of workers.
void NavAgentGrid::buildDenseBanded(uint32_t n, uint32_t cells) {
    const uint32_t chunks = (n + kChunk - 1) / kChunk;
    // Bands of a power of two of cells, so a key's band is a shift.
    const int bandShift = std::bit_width(((cells + kBands - 1) / kBands) - 1);
    const uint32_t perBand = 1u << bandShift;
    const uint32_t bands = (cells + perBand - 1) / perBand;
    cellStart_.resize(size_t(cells) + 1);
    bandCount_.assign(size_t(chunks) * bands, 0);
    fitTo(swapItems_, n);
    // How many of each chunk's agents fall in each band.
    core::Parallel::forRange(chunks, 1, [&](uint32_t b, uint32_t e) {
        for (uint32_t c = b; c < e; ++c) {
            uint32_t* count = &bandCount_[size_t(c) * bands];
            for (uint32_t i = c * kChunk, last = std::min(n, i + kChunk); i < last; ++i) ++count[keys_[i] >> bandShift];
        }
    });
    // Where each chunk's agents of each band go: bands in order, chunks in order within one.
    bandStart_.resize(size_t(bands) + 1);
    uint32_t sum = 0;
    for (uint32_t band = 0; band < bands; ++band) {
        bandStart_[band] = sum;
        for (uint32_t c = 0; c < chunks; ++c) sum += std::exchange(bandCount_[size_t(c) * bands + band], sum);
    }
    bandStart_[bands] = sum;
    core::Parallel::forRange(chunks, 1, [&](uint32_t b, uint32_t e) {
        for (uint32_t c = b; c < e; ++c) {
            uint32_t* at = &bandCount_[size_t(c) * bands];
            for (uint32_t i = c * kChunk, last = std::min(n, i + kChunk); i < last; ++i) swapItems_[at[keys_[i] >> bandShift]++] = i;
        }
    });
    // Each band's counting sort over its own cells.
    core::Parallel::forRange(bands, 1, [&](uint32_t b, uint32_t e) {
        for (uint32_t band = b; band < e; ++band) {
            const uint32_t first = band * perBand, last = std::min(cells, first + perBand);
            if (first >= last) continue;
            const uint32_t from = bandStart_[band], to = bandStart_[band + 1];
            uint32_t* start = cellStart_.data();
            std::fill(start + first, start + last, 0u);
            for (uint32_t k = from; k < to; ++k) ++start[keys_[swapItems_[k]]];
            uint32_t at = from;
            for (uint32_t c = first; c < last; ++c) at += std::exchange(start[c], at);
            // Now each cell's start; filling moves it to the cell's end, then back below.
            for (uint32_t k = from; k < to; ++k) {
                const uint32_t i = swapItems_[k];
                const uint32_t key = keys_[i];
                const uint32_t d = start[key]++;
                items_[d] = i;
                itemKey_[d] = key;
            }
            for (uint32_t c = last; c-- > first;) start[c] = c == first ? from : start[c - 1];
        }
    });
    cellStart_[cells] = n;
}

void NavAgentGrid::buildSparse(uint32_t n, uint32_t cells) {
    // Stable least-significant-digit radix sort of (key, index): within a cell, index order.
    const int passes = (std::bit_width(cells - 1) + kRadixBits - 1) / kRadixBits;
    fitTo(sortedKeys_, n);
    fitTo(swapItems_, n);
    fitTo(swapKeys_, n);
    histogram_.resize(kRadix);
    // The last pass writes into items_ / sortedKeys_.
    const bool startInSwap = passes % 2 == 0;
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = pass * kRadixBits;
        const bool intoSwap = (pass % 2 == 0) == startInSwap;
        const uint32_t* srcKeys = pass == 0 ? keys_.data() : (intoSwap ? sortedKeys_.data() : swapKeys_.data());
        const uint32_t* srcItems = intoSwap ? items_.data() : swapItems_.data();
        uint32_t* dstKeys = intoSwap ? swapKeys_.data() : sortedKeys_.data();
        uint32_t* dstItems = intoSwap ? swapItems_.data() : items_.data();
        uint32_t* h = histogram_.data();
        std::fill(histogram_.begin(), histogram_.end(), 0u);
        for (uint32_t k = 0; k < n; ++k) ++h[(srcKeys[k] >> shift) & (kRadix - 1)];
        uint32_t sum = 0;
        for (uint32_t d = 0; d < kRadix; ++d) sum += std::exchange(h[d], sum);
        if (pass == 0) {
            for (uint32_t k = 0; k < n; ++k) {
                const uint32_t key = srcKeys[k];
                const uint32_t d = h[(key >> shift) & (kRadix - 1)]++;
                dstKeys[d] = key;
                dstItems[d] = k;
            }
        } else {
            for (uint32_t k = 0; k < n; ++k) {
                const uint32_t key = srcKeys[k];
                const uint32_t d = h[(key >> shift) & (kRadix - 1)]++;
                dstKeys[d] = key;
                dstItems[d] = srcItems[k];
            }
        }
    }

    // The occupied cells, and where each of them starts in cell order.
    fitTo(cellKey_, n);
    fitTo(cellBegin_, n + 1);
    uint32_t occupied = 0;
    for (uint32_t k = 0, last = ~sortedKeys_[0]; k < n; ++k) {
        const uint32_t key = sortedKeys_[k];
        if (key != last) {
            cellKey_[occupied] = key;
            cellBegin_[occupied++] = k;
            last = key;
        }
        itemKey_[k] = occupied - 1;
    }
    cellBegin_[occupied] = n;

    // Each cell's neighbourhood: for the row above, its own and the one below, the occupied
    // cells within one column of it. Cells come in key order, so the first cell of each
    // neighbouring row's span only moves forward: one cursor per row finds them all.
    runs_.resize(occupied);
    const uint32_t* keys = cellKey_.data();
    const uint32_t* begins = cellBegin_.data();
    uint32_t cursor[3] = {0, 0, 0};
    for (uint32_t c = 0; c < occupied; ++c) {
        const uint32_t key = keys[c];
        Runs& r = runs_[c];
        for (int row = 0; row < 3; ++row) {
            const uint32_t mid = key + uint32_t(row - 1) * cols_;
            uint32_t a = cursor[row];
            while (a < occupied && keys[a] < mid - 1) ++a;
            cursor[row] = a;
            uint32_t b = a;
            while (b < occupied && keys[b] <= mid + 1) ++b;
            r.begin[row] = begins[a];
            r.end[row] = begins[b];
        }
    }
}

}  // namespace engine::nav
