#pragma once
// GLSL bodies of the renderer's programs (see ShaderSource for the dialect lines).

namespace engine::gfx::shaders {

extern const char* const kLitFragment;
extern const char* const kStaticVertex;
extern const char* const kSkinnedVertex;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace engine::gfx::shaders
