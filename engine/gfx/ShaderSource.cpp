/*
 * Puts the dialect's header in front of a shader body: #version must come first, and only Es300
 * gets default precisions, with the stage deciding the float one.
 */
#include "engine/gfx/ShaderSource.h"

namespace engine::gfx {

std::string ShaderSource::finish(std::string_view body, ShaderStage stage, ShaderDialect dialect) {
    std::string out;
    if (dialect == ShaderDialect::Desktop330) {
        out = "#version 330 core\n";
    } else {
        out = "#version 300 es\n";
        out += stage == ShaderStage::Vertex ? "precision highp float;\nprecision highp int;\n"
                                            : "precision mediump float;\nprecision highp int;\n";
        out += "precision highp sampler2D;\n";
    }
    // Compile errors now count from the body's first line.
    out += "#line 1\n";
    out += body;
    return out;
}

}  // namespace engine::gfx
