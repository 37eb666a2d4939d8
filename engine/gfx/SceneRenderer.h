#pragma once
// Draws the 3D scene with OpenGL 3.3 core: sky, opaque meshes (one instanced call per built-in
// mesh), blob shadows, characters (one instanced call for the whole crowd when instancing is
// active, else one call each), transparent meshes back to front without depth writes, and
// particles as instanced billboards. Needs a current context for init and render.

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/gfx/FrameBuilder.h"
#include "engine/gfx/RenderFrame.h"
#include "engine/gfx/ShaderProgram.h"
#include "engine/render/AnimationBundle.h"
#include "engine/render/Camera.h"

namespace engine::gfx {

// A late-morning sun from behind the camera's left, cool sky light from above and warm light
// bounced off the street from below, so every face of a building has its own tone. Light
// values are scene radiance; the tone curve (times `exposure`) maps them to the screen.
struct SceneLook {
    engine::core::Vec3 skyTop{0.26f, 0.5f, 0.86f};
    engine::core::Vec3 skyHorizon{0.74f, 0.83f, 0.92f};
    engine::core::Vec3 lightDirection{-0.55f, 0.74f, -0.3f};  // towards the sun
    engine::core::Vec3 lightColor{1.05f, 0.95f, 0.8f};
    engine::core::Vec3 skyAmbient{0.5f, 0.58f, 0.72f};
    engine::core::Vec3 groundAmbient{0.42f, 0.36f, 0.3f};
    float exposure = 0.85f;
    float fogStart = 90.0f;
    float fogEnd = 330.0f;
};

struct SceneStats {
    int drawCalls = 0;
    int characters = 0;
    int meshes = 0;
    int transparent = 0;
    int particles = 0;
    bool instanced = false;
};

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    bool init(ShaderDialect dialect, std::string& error);
    // Draws the main camera's view into the bound framebuffer (viewport already set);
    // with no camera only the sky.
    void render(const engine::render::Camera* camera, int width, int height);

    SceneLook look;
    FrameBuilder& builder() { return builder_; }
    const RenderFrame& frame() const { return frame_; }
    const SceneStats& stats() const { return stats_; }
    // The bundle the characters sample: the loaded one when it fits our humanoid, else ours.
    const engine::render::AnimationBundle* bundle() const { return bundle_.get(); }

private:
    struct Gl;
    void selectBundle();
    void uploadBundle();
    void submit();

    std::unique_ptr<Gl> gl_;
    FrameBuilder builder_;
    RenderFrame frame_;
    SceneStats stats_;
    std::shared_ptr<const engine::render::AnimationBundle> bundle_;
    std::shared_ptr<const engine::render::AnimationBundle> ownBundle_;
    const engine::render::AnimationBundle* uploaded_ = nullptr;
    // The lit program in its variants: plain, boxes (facades, paving, walls), ground.
    ShaderProgram lit_, litBoxes_, litGround_, skinned_, shadow_, particle_, sky_;
    const ShaderProgram& litFor(size_t meshKind) const;
};

}  // namespace engine::gfx
