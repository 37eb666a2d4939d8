/*
 * Draws a frame by binding the target, clearing it, rendering the scene, then the UI on top, and
 * adding up the draw calls of both. init() picks the shader dialect from the current context and
 * prepares both renderers; without its success ready_ is false and renderNow() does nothing.
 * shutdown() lowers that flag again, and the destructor reads it to decide whether GL objects are
 * still held.
 */
#include "engine/gfx/GfxSystem.h"

#include "engine/gfx/GlApi.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/gfx/Screenshot.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/VisibilitySystem.h"

namespace engine::gfx {

GfxSystem::GfxSystem(GfxConfig config)
    : config_(std::move(config)), scene_(std::make_unique<SceneRenderer>()), ui_(std::make_unique<UiRenderer>()) {}

GfxSystem::~GfxSystem() {
    // Without shutdown() the context may be gone already: leak the GL names rather than
    // call into a dead context.
    if (ready_) {
        (void)scene_.release();
        (void)ui_.release();
    }
}

void GfxSystem::shutdown() {
    if (!ready_) return;
    // Assigning a new object destroys the old renderer while the context is current, and leaves
    // scene() and ui() something valid to return.
    scene_ = std::make_unique<SceneRenderer>();
    ui_ = std::make_unique<UiRenderer>();
    ready_ = false;
}

const char* GfxSystem::dialectName() const {
    return dialect_ == ShaderDialect::Es300 ? "GLSL ES 3.00" : "GLSL 3.30";
}

bool GfxSystem::init(std::string& error) {
    dialect_ = glIsDesktop() ? ShaderDialect::Desktop330 : ShaderDialect::Es300;
    if (glContextVersion() < (dialect_ == ShaderDialect::Es300 ? 30 : 33)) {
        error = std::string("OpenGL 3.3 is needed, the driver offers ") +
                reinterpret_cast<const char*>(glGetString(GL_VERSION));
        return false;
    }
    if (!scene_->init(dialect_, error) || !ui_->prepare(config_.fontPath, error) || !ui_->initGl(dialect_, error)) {
        // shutdown() returns at once unless ready_ is set, so the flag goes up first to free
        // whatever the steps before the failure had created.
        ready_ = true;
        shutdown();
        return false;
    }
    ready_ = true;
    return true;
}

void GfxSystem::onRender() { renderNow(); }

void GfxSystem::renderNow() {
    if (!ready_) return;
    const int w = engine::render::Screen::width(), h = engine::render::Screen::height();
    if (target_) {
        target_->bind();
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glViewport(0, 0, w, h);
    // glClear leaves the depth buffer alone while depth writes are masked off, so a pass that left
    // them off would carry old depth into this frame.
    glDepthMask(GL_TRUE);
    glClearColor(scene_->look.skyHorizon.x, scene_->look.skyHorizon.y, scene_->look.skyHorizon.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    auto& engine = engine::core::Engine::instance();
    scene_->builder().settings.useVisibilityFlags = engine.system<engine::render::VisibilitySystem>() != nullptr;
    scene_->render(engine::render::Camera::main(), w, h);
    ui_->build(engine.scene(), w, h);
    ui_->draw(w, h);
    stats_.scene = scene_->stats();
    stats_.uiDrawCalls = ui_->drawCalls();
    stats_.drawCalls = stats_.scene.drawCalls + stats_.uiDrawCalls;
}

void GfxSystem::capture(std::vector<uint8_t>& rgba, int& width, int& height) {
    width = engine::render::Screen::width();
    height = engine::render::Screen::height();
    if (target_) {
        target_->resolve();
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // A swap leaves the back buffer's contents undefined, so a window capture has to come
        // before it.
        glReadBuffer(GL_BACK);
    }
    Screenshot::read(width, height, rgba);
}

}  // namespace engine::gfx
