#include "engine/platform/web/Page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <utility>

namespace engine::platform {
namespace {

std::function<bool()>& frameFn() {
    static std::function<bool()> f;
    return f;
}

std::function<void(bool)>& visibilityFn() {
    static std::function<void(bool)> f;
    return f;
}

void onFrame() {
    if (!frameFn()()) emscripten_cancel_main_loop();
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (visibilityFn()) visibilityFn()(e->hidden != 0);
    return EM_FALSE;
}

}  // namespace

void Page::runFrames(std::function<bool()> frame) {
    frameFn() = std::move(frame);
    // 0: the browser's refresh rate (requestAnimationFrame); true: never return here.
    emscripten_set_main_loop(onFrame, 0, true);
    __builtin_unreachable();
}

void Page::onVisibilityChange(std::function<void(bool)> handler) {
    visibilityFn() = std::move(handler);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
}

bool Page::hidden() {
    EmscriptenVisibilityChangeEvent v{};
    if (emscripten_get_visibility_status(&v) != EMSCRIPTEN_RESULT_SUCCESS) return false;
    return v.hidden != 0;
}

void Page::persistChangedFiles() {
    EM_ASM({
        if (Module.throngPersist) Module.throngPersist();
    });
}

void Page::firstFrameDrawn() {
    EM_ASM({
        if (Module.throngFirstFrame) Module.throngFirstFrame();
    });
}

double Page::now() { return emscripten_get_now() / 1000.0; }

}  // namespace engine::platform
