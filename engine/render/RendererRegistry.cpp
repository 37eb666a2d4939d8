#include "engine/render/RendererRegistry.h"

namespace engine::render {

RendererRegistry::Table& RendererRegistry::table() {
    // Never destroyed: renderers owned by the engine may be torn down during static
    // destruction, after a function-local table would already be gone.
    static Table* t = new Table();
    return *t;
}

}  // namespace engine::render
