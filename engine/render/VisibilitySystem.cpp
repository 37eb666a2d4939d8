#include "engine/render/VisibilitySystem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Parallel.h"
#include "engine/render/Camera.h"
#include "engine/render/RendererRegistry.h"

namespace engine::render {

using engine::core::Mat4;
using engine::core::Vec3;
using engine::core::Vec4;

namespace {

using Lanes = float __attribute__((vector_size(16)));
using LaneBits = uint32_t __attribute__((vector_size(16)));

bool finiteLocal(const engine::core::Transform& t) {
    const Vec3& p = t.localPosition();
    const Vec3& s = t.localScale();
    const engine::core::Quat& q = t.localRotation();
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(s.x) &&
           std::isfinite(s.y) && std::isfinite(s.z) && std::isfinite(q.w) && std::isfinite(q.x) &&
           std::isfinite(q.y) && std::isfinite(q.z);
}

bool finiteLanes(Lanes v) {
    const LaneBits exponent = reinterpret_cast<LaneBits>(v) & 0x7f800000u;
    const auto allOnes = exponent == 0x7f800000u;
#if defined(__SSE__)
    return __builtin_ia32_movmskps(reinterpret_cast<Lanes>(allOnes)) == 0;
#else
    return (allOnes[0] | allOnes[1] | allOnes[2] | allOnes[3]) == 0;
#endif
}

// The columns of glm::mat3_cast(q), each lane with its products, sums and doublings:
// k + m * (a + s * b) is 1 - 2 * (a + b) on the diagonal and 2 * (a +- b) elsewhere (the
// same values; a zero may differ in sign).
void rotationColumns(const engine::core::Quat& q, Lanes& col0, Lanes& col1, Lanes& col2) {
    const Lanes v = {q.x, q.y, q.z, q.w};
    const Lanes sq = v * v;                                           // xx yy zz ww
    const Lanes cross = v * __builtin_shufflevector(v, v, 1, 2, 0, 3);  // xy yz zx ww
    const Lanes wq = Lanes{q.w, q.w, q.w, q.w} * v;                   // wx wy wz ww
    const Lanes k0 = {1, 0, 0, 0}, k1 = {0, 1, 0, 0}, k2 = {0, 0, 1, 0};
    const Lanes m0 = {-2, 2, 2, 0}, m1 = {2, -2, 2, 0}, m2 = {2, 2, -2, 0};
    const Lanes s0 = {1, 1, -1, 0}, s1 = {-1, 1, 1, 0}, s2 = {1, -1, 1, 0};
    // Indices 0-3 pick from the first vector, 4-7 from the second.
    col0 = k0 + m0 * (__builtin_shufflevector(sq, cross, 1, 4, 6, 3) + s0 * __builtin_shufflevector(sq, wq, 2, 6, 5, 3));
    col1 = k1 + m1 * (__builtin_shufflevector(cross, sq, 0, 4, 1, 3) + s1 * __builtin_shufflevector(wq, sq, 2, 6, 0, 3));
    col2 = k2 + m2 * (__builtin_shufflevector(cross, sq, 2, 1, 4, 3) + s2 * __builtin_shufflevector(wq, sq, 1, 0, 5, 3));
}

Lanes absLanes(Lanes v) {
    return reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(v) & LaneBits{0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu});
}

// World box of a root renderer. Its matrix is translation * rotation * scale, so the box comes
// from the rotation's columns scaled, with the products and sums of the full matrix path in
// the same order (the same values; a zero may differ in sign), three components at a time.
// Only finite local values take this path; a value that is not finite makes the centre not
// finite (inf and NaN survive every product and sum here, inf * 0 being NaN), so the local
// values are checked only then. False when the matrix path must be taken instead.
inline __attribute__((always_inline)) bool rootBounds(const engine::core::Transform& t, const RendererRow& row,
                                                     Vec3& center, Vec3& extents) {
    Lanes r0, r1, r2;
    rotationColumns(t.localRotation(), r0, r1, r2);
    const Vec3& s = t.localScale();
    const Vec3& p = t.localPosition();
    const Vec3& lc = row.localCenter;
    const Vec3& e = row.localExtents;
    const Lanes c0 = r0 * s.x;
    const Lanes c1 = r1 * s.y;
    const Lanes c2 = r2 * s.z;
    const Lanes c = (c0 * lc.x + c1 * lc.y) + (c2 * lc.z + Lanes{p.x, p.y, p.z, 0.0f});
    const Lanes we = (absLanes(c0) * e.x + absLanes(c1) * e.y) + absLanes(c2) * e.z;
    if (!finiteLanes(c) && !finiteLocal(t)) return false;
    center = Vec3(c[0], c[1], c[2]);
    extents = Vec3(we[0], we[1], we[2]);
    return true;
}

}  // namespace

void VisibilitySystem::onVisibility() {
    frustums_.clear();
    for (Camera* c : Camera::all()) {
        if (c->live()) frustums_.push_back(c->frustum());
    }
    changes_.clear();
    visibleCount_ = 0;
    testedCount_ = 0;

    RendererRegistry::Table& table = RendererRegistry::table();
    RendererRow* rows = table.rows();
    Renderer* const* owners = table.owners();
    const size_t n = table.size();
    const Frustum* frustums = frustums_.data();
    const size_t cameraCount = frustums_.size();
    auto test = [&](RendererRow& row, const Vec3& c, const Vec3& we) __attribute__((always_inline)) -> uint8_t {
        row.worldCenter = c;
        row.worldExtents = we;
        bool seen = cameraCount > 0 && frustums[0].intersects(c, we);
        for (size_t k = 1; k < cameraCount && !seen; ++k) seen = frustums[k].intersects(c, we);
        return seen ? 1 : 0;
    };
    // Children, and roots with a non-finite local value, go through the world matrix.
    auto cullByMatrix = [&](RendererRow& row) -> uint8_t {
        const Mat4 m = row.transform->localToWorld();
        const Vec3& e = row.localExtents;
        const Vec3 c = Vec3(m * Vec4(row.localCenter, 1.0f));
        const Vec3 we(std::fabs(m[0][0]) * e.x + std::fabs(m[1][0]) * e.y + std::fabs(m[2][0]) * e.z,
                      std::fabs(m[0][1]) * e.x + std::fabs(m[1][1]) * e.y + std::fabs(m[2][1]) * e.z,
                      std::fabs(m[0][2]) * e.x + std::fabs(m[1][2]) * e.y + std::fabs(m[2][2]) * e.z);
        return test(row, c, we);
    };
    // Roots across the workers, each writing its own row and flag; a child's world matrix
    // fills its parents' cached matrices, so children wait for the serial pass, which also
    // collects the changes in renderer order from the flags.
    constexpr uint8_t kSeen = 1, kChanged = 2, kLater = 4;
    // The flags are read eight at a time below, so the scratch is padded with zeros.
    const size_t words = (n + 7) / 8;
    seen_.resize(words * 8);
    std::fill(seen_.begin() + std::ptrdiff_t(n), seen_.end(), uint8_t(0));
    uint8_t* flags = seen_.data();
    std::atomic<size_t> tested{0}, visible{0};
    engine::core::Parallel::forRange(uint32_t(n), 1024, [&](uint32_t b, uint32_t e) {
        size_t t = 0, v = 0;
        for (uint32_t i = b; i < e; ++i) {
            RendererRow& row = rows[i];
            uint8_t seen = 0;  // a renderer that is not live is seen by nobody
            if (row.live) {
                const engine::core::Transform& tf = *row.transform;
                if (tf.parent()) {
                    flags[i] = kLater;
                    continue;
                }
                Vec3 c, we;
                seen = rootBounds(tf, row, c, we) ? test(row, c, we) : cullByMatrix(row);
                ++t;
                v += seen;
            }
            uint8_t f = seen;
            if (row.visible != seen) {
                row.visible = seen;
                f |= kChanged;
            }
            flags[i] = f;
        }
        tested.fetch_add(t, std::memory_order_relaxed);
        visible.fetch_add(v, std::memory_order_relaxed);
    });
    testedCount_ = tested.load();
    visibleCount_ = visible.load();
    // Only changes and children need this pass: a few dozen of thousands of renderers. Testing
    // eight flags at once keeps the seen/unseen mix of the rows from costing a mispredicted
    // branch per renderer.
    constexpr uint64_t kWordMask = 0x0101010101010101ull * (kChanged | kLater);
    for (size_t w = 0; w < words; ++w) {
        uint64_t word;
        std::memcpy(&word, flags + w * 8, sizeof word);
        if ((word & kWordMask) == 0) continue;
        const size_t end = std::min(n, w * 8 + 8);
        for (size_t i = w * 8; i < end; ++i) {
            uint8_t f = flags[i];
            if (f == kLater) {
                RendererRow& row = rows[i];
                const uint8_t seen = cullByMatrix(row);
                ++testedCount_;
                visibleCount_ += seen;
                f = seen;
                if (row.visible != seen) {
                    row.visible = seen;
                    f |= kChanged;
                }
            }
            if (f & kChanged) changes_.push_back(Change{engine::core::Ref<Renderer>(owners[i]), (f & kSeen) != 0});
        }
    }
    for (const Change& ch : changes_) dispatch(ch);
}

void VisibilitySystem::dispatch(const Change& change) {
    Renderer* r = change.renderer.get();
    if (!r) return;
    RendererRow& row = RendererRegistry::table().row(r->registryIndex());
    if (change.visible && !row.live) {
        // Disabled by an earlier callback of this pass: it never became visible.
        row.visible = 0;
        return;
    }
    receivers_.clear();
    for (const auto& comp : r->gameObject().components()) {
        if (comp->isBehaviour()) receivers_.emplace_back(static_cast<engine::core::Behaviour*>(comp.get()));
    }
    for (const auto& ref : receivers_) {
        engine::core::Behaviour* b = ref.get();
        if (!b || !b->enabled()) continue;
        if (change.visible) {
            b->onBecameVisible();
        } else {
            b->onBecameInvisible();
        }
    }
}

}  // namespace engine::render
