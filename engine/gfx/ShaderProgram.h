#pragma once
// A linked vertex + fragment program. Needs a current GL context.

#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/gfx/ShaderSource.h"

namespace engine::gfx {

class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // False with the compiler's or linker's message (naming the program) on failure.
    bool build(const char* name, std::string_view vertexBody, std::string_view fragmentBody, ShaderDialect dialect,
               std::string& error);
    void use() const;
    unsigned id() const { return program_; }
    int uniform(const char* name) const;

    void set(const char* name, int v) const;
    void set(const char* name, float v) const;
    void set(const char* name, const engine::core::Vec2& v) const;
    void set(const char* name, const engine::core::Vec3& v) const;
    void set(const char* name, const engine::core::Vec4& v) const;
    void set(const char* name, const engine::core::Mat4& m) const;

private:
    unsigned program_ = 0;
};

}  // namespace engine::gfx
