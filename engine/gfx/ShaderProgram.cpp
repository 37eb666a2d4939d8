/*
 * Compiles a vertex and a fragment shader, links them into a program and sets its uniforms by
 * name. build() passes both bodies through ShaderSource::finish() for the dialect before
 * compiling. The set() calls write to whichever program is current, so use() must come first.
 */
#include "engine/gfx/ShaderProgram.h"

#include "engine/gfx/GlApi.h"

#include <glm/gtc/type_ptr.hpp>

namespace engine::gfx {

namespace {
// Returns 0 on failure, with the compiler's message in log and the shader object already deleted.
GLuint compile(GLenum type, const std::string& src, std::string& log) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        GLsizei n = 0;
        glGetShaderInfoLog(s, sizeof buf, &n, buf);
        // n leaves out the closing zero; longer messages are cut to fit the buffer.
        log.assign(buf, static_cast<size_t>(n));
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

ShaderProgram::~ShaderProgram() {
    if (program_) glDeleteProgram(program_);
}

bool ShaderProgram::build(const char* name, std::string_view vs, std::string_view fs, ShaderDialect dialect,
                          std::string& error) {
    std::string log;
    GLuint v = compile(GL_VERTEX_SHADER, ShaderSource::finish(vs, ShaderStage::Vertex, dialect), log);
    if (!v) {
        error = std::string("shader \"") + name + "\" (vertex): " + log;
        return false;
    }
    GLuint f = compile(GL_FRAGMENT_SHADER, ShaderSource::finish(fs, ShaderStage::Fragment, dialect), log);
    if (!f) {
        glDeleteShader(v);
        error = std::string("shader \"") + name + "\" (fragment): " + log;
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // An attached shader is only marked for deletion here and goes when the program does.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        GLsizei n = 0;
        glGetProgramInfoLog(p, sizeof buf, &n, buf);
        error = std::string("shader \"") + name + "\" (link): " + std::string(buf, static_cast<size_t>(n));
        glDeleteProgram(p);
        return false;
    }
    // The old program is replaced only after a successful link, so a failed rebuild leaves it
    // usable.
    if (program_) glDeleteProgram(program_);
    program_ = p;
    return true;
}

void ShaderProgram::use() const { glUseProgram(program_); }
// Gives -1 for a name the linked program does not use. glUniform calls ignore -1, so setting such
// a uniform has no effect.
int ShaderProgram::uniform(const char* name) const { return glGetUniformLocation(program_, name); }
void ShaderProgram::set(const char* name, int v) const { glUniform1i(uniform(name), v); }
void ShaderProgram::set(const char* name, float v) const { glUniform1f(uniform(name), v); }
void ShaderProgram::set(const char* name, const engine::core::Vec2& v) const { glUniform2f(uniform(name), v.x, v.y); }
void ShaderProgram::set(const char* name, const engine::core::Vec3& v) const {
    glUniform3f(uniform(name), v.x, v.y, v.z);
}
void ShaderProgram::set(const char* name, const engine::core::Vec4& v) const {
    glUniform4f(uniform(name), v.x, v.y, v.z, v.w);
}
void ShaderProgram::set(const char* name, const engine::core::Mat4& m) const {
    // No transpose: glm stores matrices by column, as GL expects.
    glUniformMatrix4fv(uniform(name), 1, GL_FALSE, glm::value_ptr(m));
}

}  // namespace engine::gfx
