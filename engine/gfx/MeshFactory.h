#pragma once
// The engine's built-in meshes (MeshRenderer's kinds), each filling the extent that
// MeshRenderer::meshBounds gives for its kind.

#include "engine/gfx/MeshData.h"
#include "engine/render/MeshRenderer.h"

namespace engine::gfx {

class MeshFactory {
public:
    static MeshData build(engine::render::MeshKind kind);
};

}  // namespace engine::gfx
