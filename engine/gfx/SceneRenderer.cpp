/*
 * Turns a camera's view of the scene into OpenGL draw calls. init() builds the shader programs,
 * the static meshes and the vertex arrays; render() then settles which animation bundle is in use,
 * has the builder fill frame_, and submit() draws that frame. Opaque meshes come first, then
 * characters, ground and sky, and after them the blended shadows, transparent meshes and
 * particles. Vertex data uses attribute locations 0 to 3 for meshes, and per-instance data starts
 * at location 4 throughout. GL state set by one pass carries into the next, so the passes depend
 * on their order.
 */
#include "engine/gfx/SceneRenderer.h"

#include "engine/gfx/GlApi.h"

#include <cstddef>
#include <vector>

#include "engine/core/Log.h"
#include "engine/gfx/HumanoidModel.h"
#include "engine/gfx/MeshFactory.h"
#include "engine/gfx/Shaders.h"
#include "engine/render/InstancingSettings.h"

namespace engine::gfx {

using engine::core::Vec4;
using engine::render::AnimationBundle;
using engine::render::InstancingSettings;

namespace {

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
};

// The per-vertex attributes of MeshVertex, for the vertex buffer bound now.
void bindVertexAttributes() {
    // Each pointer call stores the buffer bound to GL_ARRAY_BUFFER in the bound vertex array, so
    // both must be bound before this runs.
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, bone)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, color)));
}

// Overwrites the names in g without deleting them, so g must be empty on entry.
void uploadMesh(GpuMesh& g, const MeshData& m) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(MeshVertex)), m.vertices.data(),
                 GL_STATIC_DRAW);
    // The index buffer binding belongs to the vertex array, so it has to be made while g.vao is
    // bound. Draws then need only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    bindVertexAttributes();
    g.indexCount = static_cast<GLsizei>(m.indices.size());
}

void freeMesh(GpuMesh& g) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.ibo) glDeleteBuffers(1, &g.ibo);
    g = GpuMesh{};
}

// Points `count` vec4 attributes from `first` at the bound buffer, per instance.
void instanceAttribs(GLuint first, int count, GLsizei stride, size_t offset) {
    // A vec4 takes 16 bytes: with first 4, count 2 and offset 0, location 4 reads from byte 0 and
    // location 5 from byte 16.
    for (int i = 0; i < count; ++i) {
        GLuint loc = first + static_cast<GLuint>(i);
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset + 16 * static_cast<size_t>(i)));
        // Divisor 1 moves the attribute on once per instance instead of once per vertex.
        glVertexAttribDivisor(loc, 1);
    }
}

// Replaces the buffer's whole contents and resizes it to fit, so no capacity is tracked. The
// buffer stays bound to GL_ARRAY_BUFFER.
template <class T>
void stream(GLuint buffer, const std::vector<T>& data) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    GLsizeiptr bytes = static_cast<GLsizeiptr>(data.size() * sizeof(T));
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);  // orphan the last frame's copy
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data.data());
}

}  // namespace

// Owns the GL objects of the renderer, apart from the shader programs. Its destructor calls GL, so
// the context must still be current when the renderer goes.
struct SceneRenderer::Gl {
    GpuMesh meshes[kMeshKindCount];
    GpuMesh character[2];              // levels of detail
    // Only the vertex arrays are separate; the buffers belong to character[] and are freed there.
    GLuint characterSingleVao[2] = {0, 0};  // same buffers, instance attributes left as constants
    GLuint quadVbo = 0, shadowVao = 0, particleVao = 0, skyVao = 0;
    GLuint meshInstances = 0, characterInstances = 0, shadowInstances = 0, particleInstances = 0;
    GLuint animTexture = 0;
    int animWidth = 1, boneCount = 1;
    // Kept between frames so that their memory is reused instead of allocated for each upload.
    std::vector<MeshInstance> meshUpload;
    std::vector<CharacterInstance> characterUpload;

    ~Gl() {
        for (auto& m : meshes) freeMesh(m);
        freeMesh(character[0]);
        freeMesh(character[1]);
        // GL ignores zero names in these lists, so an object that was never made needs no test.
        GLuint vaos[] = {characterSingleVao[0], characterSingleVao[1], shadowVao, particleVao, skyVao};
        glDeleteVertexArrays(5, vaos);
        GLuint bufs[] = {quadVbo, meshInstances, characterInstances, shadowInstances, particleInstances};
        glDeleteBuffers(5, bufs);
        if (animTexture) glDeleteTextures(1, &animTexture);
    }
};

// Constructor and destructor are defined here because unique_ptr<Gl> needs the complete Gl to
// delete it.
SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() = default;

// The programs are built before gl_ is made: when a first init() fails on a shader, gl_ stays null
// and render() returns at once.
bool SceneRenderer::init(ShaderDialect dialect, std::string& error) {
    const std::string lit = shaders::kLitFragment;
    if (!lit_.build("static", shaders::kStaticVertex, lit, dialect, error)) return false;
    if (!litBoxes_.build("static boxes", shaders::kStaticVertex, "#define WITH_BOXES\n" + lit, dialect, error)) return false;
    if (!litGround_.build("static ground", shaders::kStaticVertex, "#define WITH_GROUND\n" + lit, dialect, error)) return false;
    if (!skinned_.build("skinned", shaders::kSkinnedVertex, "#define WITH_CHARACTERS\n" + lit, dialect, error)) return false;
    if (!shadow_.build("shadow", shaders::kShadowVertex, shaders::kShadowFragment, dialect, error)) return false;
    if (!particle_.build("particle", shaders::kParticleVertex, shaders::kParticleFragment, dialect, error)) return false;
    if (!sky_.build("sky", shaders::kSkyVertex, shaders::kSkyFragment, dialect, error)) return false;

    gl_ = std::make_unique<Gl>();
    Gl& g = *gl_;
    glGenBuffers(1, &g.meshInstances);
    glGenBuffers(1, &g.characterInstances);
    glGenBuffers(1, &g.shadowInstances);
    glGenBuffers(1, &g.particleInstances);
    // The slot number is the MeshKind value itself; litFor() and the buckets of frame_.opaque rely
    // on the same numbering.
    for (size_t k = 0; k < kMeshKindCount; ++k) {
        uploadMesh(g.meshes[k], MeshFactory::build(static_cast<engine::render::MeshKind>(k)));
    }
    for (int lod = 0; lod < 2; ++lod) {
        uploadMesh(g.character[lod], HumanoidModel::mesh(lod));
        // The same vertex buffers without per-instance arrays, for one draw per character.
        glGenVertexArrays(1, &g.characterSingleVao[lod]);
        glBindVertexArray(g.characterSingleVao[lod]);
        glBindBuffer(GL_ARRAY_BUFFER, g.character[lod].vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.character[lod].ibo);
        bindVertexAttributes();
    }

    // Two triangles covering -1 to 1 on both axes: six vertices of two floats, hence the stride of
    // 8 bytes and the count of 6 in the draws.
    const float quad[] = {-1, -1, -1, 1, 1, 1, -1, -1, 1, 1, 1, -1};
    glGenBuffers(1, &g.quadVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    auto quadVao = [&](GLuint& vao) {
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.quadVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    };
    // quadVao leaves its vertex array bound, so the instance attributes set after a call land in
    // that array. The sky has no instances and needs none.
    quadVao(g.skyVao);
    quadVao(g.shadowVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.shadowInstances);
    instanceAttribs(4, 1, sizeof(Vec4), 0);
    quadVao(g.particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.particleInstances);
    instanceAttribs(4, 2, sizeof(ParticleInstance), 0);
    glBindVertexArray(0);

    glGenTextures(1, &g.animTexture);
    glBindTexture(GL_TEXTURE_2D, g.animTexture);
    // Only level 0 is uploaded. The default minifying filter expects mipmaps, and with it the
    // texture would be incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The bundle must be chosen before it can be uploaded, and the upload needs the texture made
    // above.
    selectBundle();
    uploadBundle();
    return true;
}

// Returns a reference to a member, so submit() can compare addresses to see whether the program
// changes.
const ShaderProgram& SceneRenderer::litFor(size_t meshKind) const {
    if (meshKind == static_cast<size_t>(engine::render::MeshKind::Box)) return litBoxes_;
    if (meshKind == static_cast<size_t>(engine::render::MeshKind::Plane)) return litGround_;
    return lit_;
}

// Takes the loaded bundle if its bone count matches the humanoid's, else a bundle baked on first
// need and kept in ownBundle_. If baking fails, bundle_ ends up null and uploadBundle() does
// nothing.
void SceneRenderer::selectBundle() {
    auto loaded = InstancingSettings::bundle();
    if (loaded && loaded->boneCount == HumanoidModel::BoneCount) {
        bundle_ = loaded;
    } else {
        // While a bundle that does not fit stays loaded, render() comes here every frame. Once
        // bundle_ is the built-in one, this test keeps the warning from repeating.
        if (loaded && bundle_ != ownBundle_) {
            engine::core::Debug::logWarning("The loaded animation bundle has " + std::to_string(loaded->boneCount) +
                                            " bones, the humanoid " + std::to_string(HumanoidModel::BoneCount) +
                                            "; drawing with the built-in poses");
        }
        if (!ownBundle_) {
            auto own = std::make_shared<AnimationBundle>();
            std::string error;
            if (HumanoidModel::bake(*own, error)) {
                ownBundle_ = own;
            } else {
                engine::core::Debug::logError("Cannot bake the humanoid's poses: " + error);
            }
        }
        bundle_ = ownBundle_;
    }
    // The builder gets a bare pointer while bundle_ holds the ownership, so the two have to change
    // together.
    builder_.setBundle(bundle_.get());
}

void SceneRenderer::uploadBundle() {
    // Compares addresses, so an unchanged bundle is not sent again. Texels edited in place would
    // go unnoticed.
    if (!bundle_ || uploaded_ == bundle_.get()) return;
    glBindTexture(GL_TEXTURE_2D, gl_->animTexture);
    // glTexImage2D sets the size anew, so bundles of different dimensions can follow one another
    // in the same texture. The width and bone count saved below reach the skinned shader as
    // uniforms.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, static_cast<GLsizei>(bundle_->textureWidth),
                 static_cast<GLsizei>(bundle_->textureHeight), 0, GL_RGBA, GL_FLOAT, bundle_->texels.data());
    gl_->animWidth = static_cast<int>(bundle_->textureWidth);
    gl_->boneCount = static_cast<int>(bundle_->boneCount);
    uploaded_ = bundle_.get();
}

void SceneRenderer::render(const engine::render::Camera* camera, int width, int height) {
    if (!gl_) return;
    // When nothing is loaded any more, the current bundle stays in use; the shared pointer keeps
    // it alive.
    if (InstancingSettings::bundle() != bundle_ && InstancingSettings::bundle() != nullptr) selectBundle();
    uploadBundle();
    frame_.clear();
    if (camera) builder_.build(*camera, InstancingSettings::active(), frame_);
    submit();
    (void)width;
    (void)height;
}

// Draws frame_ into the bound framebuffer and counts the calls in stats_, which starts from zero
// each time.
void SceneRenderer::submit() {
    Gl& g = *gl_;
    stats_ = SceneStats{};
    glDisable(GL_BLEND);
    // The sky goes where nothing else was drawn: after the opaque scene, at the far plane,
    // so its per-pixel work is spent on the sky that shows.
    auto drawSky = [&] {
        sky_.use();
        sky_.set("uSkyTop", look.skyTop);
        sky_.set("uSkyHorizon", look.skyHorizon);
        sky_.set("uSunDir", glm::normalize(look.lightDirection));
        sky_.set("uSunColor", look.lightColor);
        // Without a camera: a view towards the horizon.
        engine::core::Mat4 vp = frame_.hasCamera
                                    ? frame_.viewProjection
                                    : glm::perspectiveLH(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 100.0f) *
                                          glm::lookAtLH(engine::core::Vec3(0), engine::core::Vec3(0, 0.25f, 1),
                                                        engine::core::Vec3(0, 1, 0));
        // The shader gets the inverse matrix, to go from screen positions back to view directions.
        // The fallback view looks about 14 degrees above the horizon: 0.25 up for 1 forward.
        sky_.set("uInvViewProj", glm::inverse(vp));
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glBindVertexArray(g.skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        ++stats_.drawCalls;
    };
    // With the depth test off the sky covers the whole target, whatever the depth buffer holds.
    if (!frame_.hasCamera) {
        glDisable(GL_DEPTH_TEST);
        drawSky();
        return;
    }

    glEnable(GL_DEPTH_TEST);
    // Less-or-equal lets a fragment at depth 1, the far plane, pass where the buffer still holds
    // 1. A strict less would reject the sky there.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Triangles wound clockwise on screen are front faces, so meshes must follow that order or
    // culling removes their visible side.
    glFrontFace(GL_CW);

    // Uniform values belong to one program, so each lit variant and the skinned program must get
    // the full set. Fog takes the horizon's colour, so distant things fade into the sky behind
    // them.
    auto lighting = [&](const ShaderProgram& p) {
        p.use();
        p.set("uViewProj", frame_.viewProjection);
        p.set("uLightDir", glm::normalize(look.lightDirection));
        p.set("uLightColor", look.lightColor);
        p.set("uSkyAmbient", look.skyAmbient);
        p.set("uGroundAmbient", look.groundAmbient);
        p.set("uFogColor", look.skyHorizon);
        p.set("uFogRange", engine::core::Vec2(look.fogStart, look.fogEnd));
        p.set("uCameraPos", frame_.cameraPosition);
        p.set("uExposure", look.exposure);
    };

    // Opaque and transparent meshes share one instance buffer: buckets first, then the
    // transparent items in draw order.
    g.meshUpload.clear();
    // offsets[k] is the index of bucket k's first instance. Buckets of 3, 0 and 5 items would
    // start at 0, 3 and 3, and the next free index would be 8.
    size_t offsets[kMeshKindCount];
    for (size_t k = 0; k < kMeshKindCount; ++k) {
        offsets[k] = g.meshUpload.size();
        g.meshUpload.insert(g.meshUpload.end(), frame_.opaque[k].begin(), frame_.opaque[k].end());
    }
    const size_t transparentStart = g.meshUpload.size();
    for (const auto& t : frame_.transparent) g.meshUpload.push_back(t.instance);
    stream(g.meshInstances, g.meshUpload);

    // The lit program set up last; kinds in a row that share one skip the uniforms.
    const ShaderProgram* current = nullptr;
    auto useLit = [&](size_t kind) {
        const ShaderProgram& p = litFor(kind);
        if (&p != current) lighting(p);
        current = &p;
    };
    // OpenGL 3.3 draws have no base instance, so the attribute pointers are moved to the first
    // instance wanted. Six vec4 fill locations 4 to 9.
    auto bindMeshInstances = [&](size_t kind, size_t first) {
        glBindVertexArray(g.meshes[kind].vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.meshInstances);
        instanceAttribs(4, 6, sizeof(MeshInstance), first * sizeof(MeshInstance));
    };
    // Near-to-far is unknown, but the ground lies under everything: it goes last (after the
    // characters), so the depth test spares the shading of the ground under what stands on it.
    const size_t ground = static_cast<size_t>(engine::render::MeshKind::Plane);
    auto drawBucket = [&](size_t k) {
        const auto n = static_cast<GLsizei>(frame_.opaque[k].size());
        // Leaves before any program or vertex array is switched for an empty bucket.
        if (!n) return;
        useLit(k);
        bindMeshInstances(k, offsets[k]);
        glDrawElementsInstanced(GL_TRIANGLES, g.meshes[k].indexCount, GL_UNSIGNED_INT, nullptr, n);
        ++stats_.drawCalls;
        stats_.meshes += n;
    };
    for (size_t k = 0; k < kMeshKindCount; ++k) {
        if (k != ground) drawBucket(k);
    }

    // Characters: both levels of detail from one instance buffer.
    const size_t nearCount = frame_.characters[0].size(), farCount = frame_.characters[1].size();
    if (nearCount + farCount) {
        lighting(skinned_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, g.animTexture);
        // The sampler gets the number of the texture unit, 0 for GL_TEXTURE0, not the texture's
        // name.
        skinned_.set("uAnim", 0);
        skinned_.set("uBoneCount", g.boneCount);
        skinned_.set("uAnimWidth", g.animWidth);
        if (frame_.charactersInstanced) {
            g.characterUpload.clear();
            g.characterUpload.insert(g.characterUpload.end(), frame_.characters[0].begin(), frame_.characters[0].end());
            g.characterUpload.insert(g.characterUpload.end(), frame_.characters[1].begin(), frame_.characters[1].end());
            stream(g.characterInstances, g.characterUpload);
            for (int lod = 0; lod < 2; ++lod) {
                const auto n = static_cast<GLsizei>(frame_.characters[lod].size());
                if (!n) continue;
                glBindVertexArray(g.character[lod].vao);
                glBindBuffer(GL_ARRAY_BUFFER, g.characterInstances);
                // Near characters lie first in the buffer. With 10 near and 25 far, the far draw
                // starts at instance 10 and takes 25. Seven vec4 fill locations 4 to 10.
                instanceAttribs(4, 7, sizeof(CharacterInstance), lod == 0 ? 0 : nearCount * sizeof(CharacterInstance));
                glDrawElementsInstanced(GL_TRIANGLES, g.character[lod].indexCount, GL_UNSIGNED_INT, nullptr, n);
                ++stats_.drawCalls;
            }
        } else {
            for (int lod = 0; lod < 2; ++lod) {
                // These vertex arrays leave locations 4 to 10 disabled, so the shader reads the
                // constant values set below. It is the same shader as in the instanced path, so
                // each location must carry the same field in both.
                glBindVertexArray(g.characterSingleVao[lod]);
                for (const CharacterInstance& c : frame_.characters[lod]) {
                    for (int i = 0; i < 4; ++i) glVertexAttrib4fv(static_cast<GLuint>(4 + i), &c.model[i][0]);
                    glVertexAttrib4fv(8, &c.color[0]);
                    glVertexAttrib4fv(9, &c.frames[0]);
                    glVertexAttrib4fv(10, &c.weights[0]);
                    glDrawElements(GL_TRIANGLES, g.character[lod].indexCount, GL_UNSIGNED_INT, nullptr);
                    ++stats_.drawCalls;
                }
            }
        }
        stats_.characters = static_cast<int>(nearCount + farCount);
        stats_.instanced = frame_.charactersInstanced;
    }
    // skinned_ may be the active program now, so useLit() must not trust what it remembers.
    current = nullptr;
    drawBucket(ground);

    drawSky();
    // drawSky() turned culling off, and the transparent meshes below depend on it.
    glEnable(GL_CULL_FACE);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are tested against the opaque depth but write none, so they cannot hide one
    // another.
    glDepthMask(GL_FALSE);

    // Blob shadows on the ground, under the feet.
    if (!frame_.shadows.empty()) {
        shadow_.use();
        shadow_.set("uViewProj", frame_.viewProjection);
        shadow_.set("uHeight", 0.075f);
        stream(g.shadowInstances, frame_.shadows);
        glBindVertexArray(g.shadowVao);
        glDisable(GL_CULL_FACE);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(frame_.shadows.size()));
        glEnable(GL_CULL_FACE);
        ++stats_.drawCalls;
    }

    // Transparent meshes, far to near; each one's far side first, then its near side, so a
    // faded building keeps its whole outline even with the camera inside it.
    if (!frame_.transparent.empty()) {
        // Other programs ran since the ground was drawn. Without the reset, a transparent Plane
        // coming first would match the remembered ground program and be drawn with the wrong one
        // active.
        current = nullptr;
        for (size_t i = 0; i < frame_.transparent.size(); ++i) {
            size_t kind = frame_.transparent[i].mesh;
            // A kind out of range would index past meshes[]. Its instance still holds its place in
            // the buffer, so transparentStart + i stays right for the items after it.
            if (kind >= kMeshKindCount) continue;
            useLit(kind);
            bindMeshInstances(kind, transparentStart + i);
            // glCullFace names the side to drop: GL_FRONT first leaves the far side, then GL_BACK
            // leaves the near one. Each item costs two draw calls.
            for (GLenum side : {GL_FRONT, GL_BACK}) {
                glCullFace(side);
                glDrawElementsInstanced(GL_TRIANGLES, g.meshes[kind].indexCount, GL_UNSIGNED_INT, nullptr, 1);
                ++stats_.drawCalls;
            }
        }
        glCullFace(GL_BACK);
        stats_.transparent = static_cast<int>(frame_.transparent.size());
    }

    if (!frame_.particles.empty()) {
        particle_.use();
        particle_.set("uViewProj", frame_.viewProjection);
        particle_.set("uCameraRight", frame_.cameraRight);
        particle_.set("uCameraUp", frame_.cameraUp);
        stream(g.particleInstances, frame_.particles);
        glBindVertexArray(g.particleVao);
        glDisable(GL_CULL_FACE);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(frame_.particles.size()));
        ++stats_.drawCalls;
        stats_.particles = static_cast<int>(frame_.particles.size());
    }

    // glClear skips the depth buffer while depth writes are off, so they must be on again before
    // the next clear.
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

}  // namespace engine::gfx
