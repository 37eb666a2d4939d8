#include "engine/render/VisibilitySystem.h"

#include <atomic>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Parallel.h"
#include "engine/render/Camera.h"
#include "engine/render/RendererRegistry.h"

namespace engine::render {

using engine::core::Mat4;
using engine::core::Vec3;
using engine::core::Vec4;

namespace {

bool finiteLocal(const engine::core::Transform& t) {
    const Vec3& p = t.localPosition();
    const Vec3& s = t.localScale();
    const engine::core::Quat& q = t.localRotation();
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(s.x) &&
           std::isfinite(s.y) && std::isfinite(s.z) && std::isfinite(q.w) && std::isfinite(q.x) &&
           std::isfinite(q.y) && std::isfinite(q.z);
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
    // One renderer's box and test; only its own row is written.
    auto cull = [&](size_t i) -> uint8_t {
        RendererRow& row = rows[i];
        if (!row.live) return 0;
        const engine::core::Transform& t = *row.transform;
        const Vec3& e = row.localExtents;
        Vec3 c, we;
        if (!t.parent() && finiteLocal(t)) {
            // A root's matrix is translation * rotation * scale: its columns are the rotation's
            // scaled, so the bounds come from them directly, with the products and sums of the
            // full matrix path in the same order (the same values; a zero may differ in sign).
            const glm::mat3 r = glm::mat3_cast(t.localRotation());
            const Vec3& s = t.localScale();
            const Vec3 c0 = r[0] * s.x, c1 = r[1] * s.y, c2 = r[2] * s.z;
            const Vec3& lc = row.localCenter;
            c = (c0 * lc.x + c1 * lc.y) + (c2 * lc.z + t.localPosition());
            we = Vec3(std::fabs(c0.x) * e.x + std::fabs(c1.x) * e.y + std::fabs(c2.x) * e.z,
                      std::fabs(c0.y) * e.x + std::fabs(c1.y) * e.y + std::fabs(c2.y) * e.z,
                      std::fabs(c0.z) * e.x + std::fabs(c1.z) * e.y + std::fabs(c2.z) * e.z);
        } else {
            const Mat4 m = t.localToWorld();
            c = Vec3(m * Vec4(row.localCenter, 1.0f));
            we = Vec3(std::fabs(m[0][0]) * e.x + std::fabs(m[1][0]) * e.y + std::fabs(m[2][0]) * e.z,
                      std::fabs(m[0][1]) * e.x + std::fabs(m[1][1]) * e.y + std::fabs(m[2][1]) * e.z,
                      std::fabs(m[0][2]) * e.x + std::fabs(m[1][2]) * e.y + std::fabs(m[2][2]) * e.z);
        }
        row.worldCenter = c;
        row.worldExtents = we;
        bool seen = false;
        for (size_t k = 0; k < cameraCount && !seen; ++k) seen = frustums[k].intersects(c, we);
        return seen ? 1 : 0;
    };
    // Roots across the workers, each writing its own row and flag; a child's world matrix
    // fills its parents' cached matrices, so children wait for the serial pass, which also
    // collects the changes in renderer order from the flags.
    constexpr uint8_t kSeen = 1, kChanged = 2, kLater = 4;
    seen_.resize(n);
    uint8_t* flags = seen_.data();
    std::atomic<size_t> tested{0}, visible{0};
    engine::core::Parallel::forRange(uint32_t(n), 1024, [&](uint32_t b, uint32_t e) {
        size_t t = 0, v = 0;
        for (uint32_t i = b; i < e; ++i) {
            RendererRow& row = rows[i];
            if (row.live && row.transform->parent()) {
                flags[i] = kLater;
                continue;
            }
            const uint8_t seen = cull(i);
            t += row.live;
            v += seen;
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
    for (size_t i = 0; i < n; ++i) {
        uint8_t f = flags[i];
        if (f == 0) continue;
        if (f == kLater) {
            RendererRow& row = rows[i];
            const uint8_t seen = cull(i);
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
