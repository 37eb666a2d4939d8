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

std::function<void()>& saveFn() {
    static std::function<void()> f;
    return f;
}

EM_JS(void, pageOfferFile, (const char* path), {
    if (Module.throngOffer) Module.throngOffer(UTF8ToString(path));
});

EM_JS(void, pageShowSave, (int on), {
    if (Module.throngShowSave) Module.throngShowSave(on !== 0);
});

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
    // main() returns into the page from here on; without this mark the page takes that return
    // for the end of the run (page.js).
    EM_ASM({ Module.throngLooping = true; });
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

void Page::offerFile(const std::string& path) {
    pageOfferFile(path.c_str());
}

void Page::setSaveButton(std::function<void()> save) {
    saveFn() = std::move(save);
    pageShowSave(saveFn() ? 1 : 0);
}

void Page::fitCanvas() {
    EM_ASM({
        var c = Module.canvas;
        if (!c) return;
        c.style.width = "100%";
        c.style.height = "100%";
        c.style.objectFit = "contain";
    });
}

}  // namespace engine::platform

// The page's "Save the replay" button.
extern "C" EMSCRIPTEN_KEEPALIVE void throng_page_save() {
    auto save = engine::platform::saveFn();  // a copy: the call may take the button away
    if (save) save();
}

