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

struct SceneLook {
    engine::core::Vec3 skyTop{0.42f, 0.68f, 0.96f};
    engine::core::Vec3 skyHorizon{0.80f, 0.90f, 0.99f};
    engine::core::Vec3 lightDirection{-0.38f, 0.86f, -0.34f};  // towards the light
    engine::core::Vec3 lightColor{0.46f, 0.45f, 0.42f};
    engine::core::Vec3 skyAmbient{0.66f, 0.68f, 0.73f};
    engine::core::Vec3 groundAmbient{0.44f, 0.44f, 0.48f};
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
    ShaderProgram lit_, skinned_, shadow_, particle_, sky_;
};

}  // namespace engine::gfx
