#pragma once
// The CPU half of drawing a frame: walks the renderer registry (and the particle systems)
// once over its dense arrays and fills a RenderFrame. Per renderer it keeps a small cache
// (kind, mesh, animator handle, clip mapping) keyed by the registry row and checked against
// the renderer's identity, so the walk does no type lookups, no searches and no allocation
// once warm.
//
// Scene conventions it draws by: a built-in mesh is fitted into its renderer's local bounds
// (so a "box" with 18 m bounds is an 18 m building); a box standing on the ground with a
// footprint of at least `minSidewalkFootprint` gets a paved, kerbed sidewalk around it; a
// material's "_Surface" property picks how the shader details the surface (SurfaceKind);
// characters whose model is named "leader" are drawn a little larger with a bright rim.

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/gfx/RenderFrame.h"
#include "engine/render/AnimationBundle.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"

namespace engine::gfx {

struct FrameSettings {
    float sidewalkWidth = 2.2f;        // metres around a building; 0: no sidewalks
    float sidewalkHeight = 0.06f;
    float minSidewalkFootprint = 4.0f;
    engine::core::Vec4 sidewalkColor{0.70f, 0.68f, 0.64f, 1.0f};
    float leaderScale = 1.12f;         // drawn size of a leader against a follower
    // Characters drawn smaller than this many pixels tall use the simpler mesh.
    float lodPixels = 72.0f;
    float shadowRadius = 0.55f;        // at scale 1
    float shadowStrength = 0.32f;
    // Use the visibility pass's flags (a VisibilitySystem runs); otherwise cull here.
    bool useVisibilityFlags = true;
};

class FrameBuilder {
public:
    FrameSettings settings;

    // The clip table the character frames index into; nullptr draws the first frame.
    void setBundle(const engine::render::AnimationBundle* bundle);
    // Fills `out` for the camera's view. `instanced`: characters go to one instanced call.
    void build(const engine::render::Camera& camera, bool instanced, RenderFrame& out);

    // One clip sample: absolute texture frames around time t and the fraction between them.
    static void sampleClip(const engine::render::AnimationBundle::Clip& clip, float t, float& f0, float& f1,
                           float& frac);

private:
    enum class Kind : uint8_t { None, Mesh, Skinned };
    struct Entry {
        uint32_t slot = 0;
        uint32_t generation = 0;   // 0: empty
        Kind kind = Kind::None;
        uint8_t mesh = 0;
        uint32_t bundleVersion = 0;
        const engine::render::AnimatorClip* clipsData = nullptr;
        size_t clipsSize = 0;
        engine::core::Ref<engine::render::Animator> animator;
        int8_t clipMap[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        bool leader = false;
    };
    Entry& entryFor(uint32_t index);
    void mapClips(Entry& e, const engine::render::Animator* a);
    void addCharacter(Entry& e, const engine::core::Mat4& model, const engine::core::Vec4& color, uint32_t seed,
                      RenderFrame& out);
    engine::core::Vec3 cameraForward_{0, 0, 1};
    float lodDepth_ = 0;  // view depth beyond which a 1.8 m character is under lodPixels

    std::vector<Entry> cache_;
    const engine::render::AnimationBundle* bundle_ = nullptr;
    uint32_t bundleVersion_ = 1;
};

}  // namespace engine::gfx
