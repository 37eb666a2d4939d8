#pragma once
// Our shaders are written once in the common subset of GLSL 3.30 and GLSL ES 3.00 (in/out,
// layout locations, texelFetch, no precision-dependent tricks); this adds the version line
// and default precisions of the dialect the context speaks, so the same text runs on
// desktop OpenGL 3.3 and on GLES 3.0 / WebGL2.

#include <string>
#include <string_view>

namespace engine::gfx {

enum class ShaderStage { Vertex, Fragment };
enum class ShaderDialect { Desktop330, Es300 };

class ShaderSource {
public:
    static std::string finish(std::string_view body, ShaderStage stage, ShaderDialect dialect);
};

}  // namespace engine::gfx
