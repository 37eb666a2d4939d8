#pragma once
// Registers the render module's scene types: the components "MeshRenderer",
// "SkinnedMeshRenderer", "Camera", "Animator", "ParticleSystem" and the asset "Material".

namespace engine::render {

void registerRenderComponents();

}  // namespace engine::render
