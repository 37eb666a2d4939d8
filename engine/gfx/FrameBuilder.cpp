/*
 * Turns the scene's renderers and particle systems into the flat lists of a RenderFrame. build()
 * stores the camera's forward axis and LOD depth before its walk, because addCharacter() reads
 * them. For a visible row, entryFor() supplies the cached facts; meshes go to the opaque or
 * transparent list, while skinned renderers pass through addCharacter(), which samples their clips
 * with sampleClip(). Transparent items are sorted after the walk and particles are added last.
 * setBundle() only raises a version number, and characters with an animator refresh their clip
 * maps when next drawn.
 */
#include "engine/gfx/FrameBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Frustum.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RendererRegistry.h"
#include "engine/render/Screen.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine::gfx {

using engine::core::Mat4;
using engine::core::Vec3;
using engine::core::Vec4;
using engine::render::AnimationBundle;
using engine::render::Animator;
using engine::render::Material;
using engine::render::MeshRenderer;
using engine::render::Renderer;
using engine::render::RendererRegistry;
using engine::render::SkinnedMeshRenderer;

namespace {

// The material's "_Color" times the tint, and its "_Surface" (plain when it has none).
Vec4 colorOf(const Renderer& r, const engine::core::Color& tint, Vec4* surface = nullptr) {
    Vec4 c(1.0f);
    if (const Material* m = r.sharedMaterial().get()) {
        // With no surface asked for, detail starts as found, so the search can stop at "_Color".
        // The first property of each name wins.
        bool colour = false, detail = surface == nullptr;
        for (const auto& [name, value] : m->colorProperties()) {
            if (!colour && name == "_Color") {
                c = Vec4(value.r, value.g, value.b, value.a);
                colour = true;
            } else if (!detail && name == "_Surface") {
                *surface = Vec4(value.r, value.g, value.b, value.a);
                detail = true;
            }
            if (colour && detail) break;
        }
    }
    return c * Vec4(tint.r, tint.g, tint.b, tint.a);
}

// The alpha is the one already multiplied by the tint, so a fully opaque result stays in the
// opaque list even with the transparent shader.
bool transparentMaterial(const Renderer& r, float alpha) {
    const Material* m = r.sharedMaterial().get();
    return m && alpha < 1.0f && m->shader() == Material::kTransparentShader;
}

// Maps the unit mesh of `kind` into the renderer's local bounds.
Mat4 fitToBounds(engine::render::MeshKind kind, const Vec3& localCenter, const Vec3& localExtents) {
    engine::render::Bounds mb = MeshRenderer::meshBounds(kind);
    Vec3 scale(1.0f);
    for (int i = 0; i < 3; ++i) {
        // An axis on which the mesh is flat keeps scale 1, which avoids dividing by zero. On the
        // others, extents of 9 and a mesh size of 1 give 2 * 9 / 1 = 18.
        if (mb.size[i] > 1e-6f) scale[i] = (2.0f * localExtents[i]) / mb.size[i];
    }
    if (scale == Vec3(1.0f) && mb.center == localCenter) return Mat4(1.0f);
    // Applied right to left: centre the mesh on the origin, scale it, then move it to the bounds'
    // centre.
    return glm::translate(Mat4(1.0f), localCenter) * glm::scale(Mat4(1.0f), scale) *
           glm::translate(Mat4(1.0f), -mb.center);
}

}  // namespace

void FrameBuilder::setBundle(const AnimationBundle* bundle) {
    if (bundle == bundle_) return;
    bundle_ = bundle;
    // Cached clip maps hold indices into the old bundle; the new number marks them as stale.
    ++bundleVersion_;
}

// The clip needs at least one frame, since frameCount - 1 is unsigned. With 10 frames at 30 fps, t
// = 0.45 gives x = 13.5: a looping clip wraps to 3.5 and blends frames 3 and 4 by half, while a
// one-shot clip holds frame 9. A negative or non-finite time samples the start.
void FrameBuilder::sampleClip(const AnimationBundle::Clip& clip, float t, float& f0, float& f1, float& frac) {
    const float n = static_cast<float>(clip.frameCount);
    float x = std::isfinite(t) ? std::max(0.0f, t) * clip.fps : 0.0f;
    uint32_t a, b;
    if (clip.loop) {
        x = std::fmod(x, n);
        a = std::min(static_cast<uint32_t>(x), clip.frameCount - 1);
        // The last frame of a loop blends back into the first, so there is no jump at the seam.
        b = a + 1 == clip.frameCount ? 0 : a + 1;
    } else {
        x = std::min(x, n - 1);
        a = std::min(static_cast<uint32_t>(x), clip.frameCount - 1);
        b = std::min(a + 1, clip.frameCount - 1);
    }
    frac = std::clamp(x - static_cast<float>(a), 0.0f, 1.0f);
    f0 = static_cast<float>(clip.firstFrame + a);
    f1 = static_cast<float>(clip.firstFrame + b);
}

FrameBuilder::Entry& FrameBuilder::entryFor(uint32_t index) {
    if (cache_.size() <= index) cache_.resize(RendererRegistry::table().size() + 64);
    Entry& e = cache_[index];
    Renderer* r = RendererRegistry::table().owner(index);
    // Slot and generation together identify the renderer, so a row taken over by another one is
    // rebuilt. The dynamic casts and the component lookup below run only then.
    if (e.generation == r->generation() && e.slot == r->slot()) return e;
    e = Entry{};
    e.slot = r->slot();
    e.generation = r->generation();
    if (auto* mr = dynamic_cast<MeshRenderer*>(r)) {
        e.kind = Kind::Mesh;
        e.mesh = static_cast<uint8_t>(mr->mesh());
    } else if (auto* sr = dynamic_cast<SkinnedMeshRenderer*>(r)) {
        e.kind = Kind::Skinned;
        e.leader = sr->character() == "leader";
        e.animator = engine::core::Ref<Animator>(r->getComponent<Animator>());
        mapClips(e, e.animator.get());
    }
    return e;
}

void FrameBuilder::mapClips(Entry& e, const Animator* a) {
    e.bundleVersion = bundleVersion_;
    std::fill(std::begin(e.clipMap), std::end(e.clipMap), static_cast<int8_t>(-1));
    // The array's address and length serve as a cheap fingerprint by which addCharacter() notices
    // that the animator's clips were replaced.
    e.clipsData = a ? a->clips().data() : nullptr;
    e.clipsSize = a ? a->clips().size() : 0;
    if (!a || !bundle_) return;
    // Only the first 8 animator clips are mapped, the size of clipMap. Those left at -1 are drawn
    // with bundle clip 0.
    for (size_t i = 0; i < std::min<size_t>(8, a->clips().size()); ++i) {
        e.clipMap[i] = static_cast<int8_t>(bundle_->findClip(a->clips()[i].name));
    }
}

// The entry must be an element of cache_, because its row number is worked out from its address.
void FrameBuilder::addCharacter(Entry& e, const Mat4& model, const Vec4& color, uint32_t seed, RenderFrame& out) {
    CharacterInstance ci{e.leader ? model * glm::scale(Mat4(1.0f), Vec3(settings.leaderScale)) : model, color, Vec4(0),
                         Vec4(0, 0, 1, e.leader ? 1.0f : 0.0f)};
    // An animator added after the renderer was first seen is picked up within a second.
    if (!e.animator.isSet() && (engine::core::Time::frameCount() + seed) % 30 == 0) {
        if (Renderer* r = RendererRegistry::table().owner(static_cast<uint32_t>(&e - cache_.data()))) {
            e.animator = engine::core::Ref<Animator>(r->getComponent<Animator>());
            if (e.animator) mapClips(e, e.animator.get());
        }
    }
    if (bundle_ && !bundle_->clips.empty()) {
        const Animator* a = e.animator.get();
        if (a && (e.bundleVersion != bundleVersion_ || a->clips().data() != e.clipsData || a->clips().size() != e.clipsSize)) {
            mapClips(e, a);
        }
        auto bundleClip = [&](int animatorClip) {
            int c = animatorClip >= 0 && animatorClip < 8 ? e.clipMap[animatorClip] : -1;
            return c >= 0 ? c : 0;
        };
        // An animator that is disabled or on an inactive object is treated like a missing one and
        // takes the idle branch.
        if (a && a->isActiveAndEnabled()) {
            const auto& cur = bundle_->clips[static_cast<size_t>(bundleClip(a->currentClipIndex()))];
            // frames.xy and weights.x describe the current clip; frames.zw and weights.y describe
            // the one being left during a transition.
            sampleClip(cur, a->clipTime(), ci.frames.x, ci.frames.y, ci.weights.x);
            if (a->isInTransition()) {
                const auto& prev = bundle_->clips[static_cast<size_t>(bundleClip(a->previousClipIndex()))];
                sampleClip(prev, a->previousClipTime(), ci.frames.z, ci.frames.w, ci.weights.y);
                ci.weights.z = a->blend();
            } else {
                // Outside a transition both pairs hold the same frames, so mixing them still gives
                // the current pose.
                ci.frames.z = ci.frames.x;
                ci.frames.w = ci.frames.y;
                ci.weights.y = ci.weights.x;
            }
        } else {
            // No animator: breathe on the first clip, each character at its own phase.
            float t = static_cast<float>(engine::core::Time::time()) + static_cast<float>(seed % 97u) * 0.173f;
            // The offset depends only on the seed, so a character keeps its phase from frame to
            // frame: seed 100 gives 3 * 0.173 = 0.519 seconds.
            sampleClip(bundle_->clips[0], t, ci.frames.x, ci.frames.y, ci.weights.x);
            ci.frames.z = ci.frames.x;
            ci.frames.w = ci.frames.y;
            ci.weights.y = ci.weights.x;
        }
    }
    // The length of the x axis stands for the whole scale, which assumes uniform scaling. It
    // includes the leader's enlargement, so leaders keep the detailed mesh to a greater depth.
    float scale = glm::length(Vec3(ci.model[0]));
    float depth = glm::dot(Vec3(model[3]) - out.cameraPosition, cameraForward_);
    out.characters[depth > lodDepth_ * scale ? 1 : 0].push_back(ci);
    out.shadows.emplace_back(model[3].x, model[3].z, settings.shadowRadius * scale, settings.shadowStrength);
}

void FrameBuilder::build(const engine::render::Camera& camera, bool instanced, RenderFrame& out) {
    out.clear();
    out.charactersInstanced = instanced;
    out.view = camera.viewMatrix();
    out.projection = camera.projectionMatrix();
    out.viewProjection = out.projection * out.view;
    const auto& ct = camera.transform();
    out.cameraPosition = ct.position();
    out.cameraRight = ct.right();
    out.cameraUp = ct.up();
    out.farClip = camera.farClipPlane();
    out.hasCamera = true;
    cameraForward_ = ct.forward();
    // A character's height in pixels is 1.8 * proj[1][1] * (screen height / 2) / depth.
    lodDepth_ = settings.lodPixels > 0
                    ? 1.8f * out.projection[1][1] * 0.5f * static_cast<float>(engine::render::Screen::height()) / settings.lodPixels
                    : 1e30f;

    const engine::render::Frustum frustum = engine::render::Frustum::fromMatrix(out.viewProjection);
    auto& table = RendererRegistry::table();
    const size_t count = table.size();
    // Growing the cache before the walk, with 64 spare entries, keeps entryFor() from reallocating
    // it midway.
    if (cache_.size() < count) cache_.resize(count + 64);
    const engine::render::RendererRow* rows = table.rows();
    Renderer* const* owners = table.owners();

    for (uint32_t i = 0; i < count; ++i) {
        const auto& row = rows[i];
        if (!row.live) continue;
        Renderer* r = owners[i];
        if (settings.useVisibilityFlags) {
            if (!row.visible) continue;
        } else if (!frustum.intersects(r->bounds())) {
            continue;
        }
        Entry& e = entryFor(i);
        if (e.kind == Kind::None) continue;
        const Mat4 objectToWorld = row.transform->localToWorld();
        if (e.kind == Kind::Skinned) {
            // The cached kind came from a dynamic cast of this same renderer, so the static casts
            // here and below match its type.
            const auto* s = static_cast<const SkinnedMeshRenderer*>(r);
            addCharacter(e, objectToWorld, colorOf(*r, s->tint()), r->slot(), out);
            continue;
        }
        const auto* m = static_cast<const MeshRenderer*>(r);
        auto kind = static_cast<engine::render::MeshKind>(e.mesh);
        MeshInstance inst{objectToWorld * fitToBounds(kind, row.localCenter, row.localExtents), Vec4(1.0f), Vec4(0.0f)};
        inst.color = colorOf(*r, m->tint(), &inst.surface);
        if (transparentMaterial(*r, inst.color.a)) {
            // Distance is taken to the centre of the bounds, since a mesh's origin may lie far
            // from what is drawn.
            Vec3 c = Vec3(objectToWorld * Vec4(row.localCenter, 1.0f));
            out.transparent.push_back({inst, glm::length(c - out.cameraPosition), e.mesh});
        } else if (e.mesh < kMeshKindCount) {
            out.opaque[e.mesh].push_back(inst);
        }
        if (kind == engine::render::MeshKind::Box && settings.sidewalkWidth > 0) {
            // The kerb follows the world bounds, which are aligned to the axes, so a rotated
            // building gets a kerb around its enclosing rectangle.
            engine::render::Bounds wb = engine::render::Bounds(row.localCenter, row.localExtents * 2.0f).transformed(objectToWorld);
            Vec3 lo = wb.min(), size = wb.size;
            // Only a box whose base lies within 5 cm of y = 0 and that is at least 1 m tall counts
            // as a building, which leaves out floating boxes and flat slabs.
            if (std::fabs(lo.y) < 0.05f && size.x >= settings.minSidewalkFootprint &&
                size.z >= settings.minSidewalkFootprint && size.y >= 1.0f) {
                // The width is added on both sides: a 10 by 8 footprint with 2.2 m sidewalks gives
                // 14.4 by 12.4.
                Vec3 kerbSize(size.x + 2 * settings.sidewalkWidth, settings.sidewalkHeight, size.z + 2 * settings.sidewalkWidth);
                Mat4 km = glm::translate(Mat4(1.0f), Vec3(wb.center.x, settings.sidewalkHeight * 0.5f, wb.center.z)) *
                          glm::scale(Mat4(1.0f), kerbSize);
                out.opaque[static_cast<size_t>(engine::render::MeshKind::Box)].push_back(
                    {km, settings.sidewalkColor,
                     Vec4(static_cast<float>(SurfaceKind::Sidewalk), settings.sidewalkWidth, 0, 0)});
            }
        }
    }
    // Farthest first, because blending needs what lies behind to be drawn already.
    std::sort(out.transparent.begin(), out.transparent.end(),
              [](const TransparentItem& a, const TransparentItem& b) { return a.distance > b.distance; });

    auto& ptable = engine::render::ParticleSystem::table();
    for (size_t i = 0; i < ptable.size(); ++i) {
        const engine::render::ParticleSystem* ps = ptable.owners()[i];
        size_t n = ps->particleCount();
        if (n == 0 || !ps->gameObject().activeInHierarchy()) continue;
        const auto& mm = ps->main();
        auto pos = ps->positions();
        auto ages = ps->ages();
        auto sizes = ps->sizes();
        // A lifetime of zero or less would break the division below, so 1 takes its place.
        float life = mm.startLifetime > 0 ? mm.startLifetime : 1.0f;
        Vec4 col(mm.startColor.r, mm.startColor.g, mm.startColor.b, mm.startColor.a);
        for (size_t k = 0; k < n; ++k) {
            float f = std::clamp(ages[k] / life, 0.0f, 1.0f);
            // Particles shrink to 55% of their size while fading out, slowly at first: at half
            // their life the size factor is 0.775 and the alpha factor 0.75.
            float size = sizes[k] * (1.0f - 0.45f * f);
            out.particles.push_back({Vec4(pos[k], size), Vec4(col.r, col.g, col.b, col.a * (1.0f - f * f))});
        }
    }
}

}  // namespace engine::gfx
