/*
 * Empties a frame's lists for refilling and works out from their sizes how many draw calls the
 * frame takes.
 */
#include "engine/gfx/RenderFrame.h"

namespace engine::gfx {

void RenderFrame::clear() {
    // Clearing a vector keeps its capacity, so a reused frame seldom allocates.
    for (auto& b : opaque) b.clear();
    transparent.clear();
    characters[0].clear();
    characters[1].clear();
    shadows.clear();
    particles.clear();
    hasCamera = false;
}

int RenderFrame::drawCalls() const {
    int n = 0;
    for (const auto& b : opaque) n += b.empty() ? 0 : 1;
    n += 2 * static_cast<int>(transparent.size());  // far side, then near side
    for (const auto& c : characters) {
        // Each filled detail level costs one instanced call, or one call per character without
        // instancing.
        if (!c.empty()) n += charactersInstanced ? 1 : static_cast<int>(c.size());
    }
    n += shadows.empty() ? 0 : 1;
    n += particles.empty() ? 0 : 1;
    return n;
}

}  // namespace engine::gfx
