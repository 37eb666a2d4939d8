#pragma once
// The renderer as an engine system: in the render phase it draws the scene through the main
// camera and the UI over it, at the Screen's size, into the window's framebuffer or an
// offscreen target. Install it after every other system that runs in the render phase
// (AnimatorSystem, ParticleSimulation), so it draws this frame's poses.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/gfx/FontCache.h"
#include "engine/gfx/RenderTarget.h"
#include "engine/gfx/SceneRenderer.h"
#include "engine/gfx/UiRenderer.h"

namespace engine::gfx {

struct GfxConfig {
    std::string fontPath = FontCache::kDefaultFont;
};

struct GfxStats {
    int drawCalls = 0;  // scene and UI
    int uiDrawCalls = 0;
    SceneStats scene;
};

class GfxSystem final : public engine::core::EngineSystem {
public:
    explicit GfxSystem(GfxConfig config = {});
    ~GfxSystem() override;

    // Needs the GL context current. False with one line naming what failed.
    bool init(std::string& error);
    bool ready() const { return ready_; }
    // Frees every GL object; call while the context is still current (before it goes).
    void shutdown();
    const char* dialectName() const;

    // Where frames go: nullptr for the window's framebuffer.
    void setTarget(RenderTarget* target) { target_ = target; }
    void onRender() override;
    // Draws one frame now (outside the engine's frame; tools and tests).
    void renderNow();
    // The last frame's pixels, RGBA rows from the top.
    void capture(std::vector<uint8_t>& rgba, int& width, int& height);

    SceneRenderer& scene() { return *scene_; }
    UiRenderer& ui() { return *ui_; }
    const GfxStats& stats() const { return stats_; }

private:
    GfxConfig config_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<UiRenderer> ui_;
    RenderTarget* target_ = nullptr;
    GfxStats stats_;
    ShaderDialect dialect_ = ShaderDialect::Desktop330;
    bool ready_ = false;
};

}  // namespace engine::gfx
