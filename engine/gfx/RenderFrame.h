#pragma once
// What one frame draws, as flat arrays ready for upload: instances of the built-in meshes
// (opaque ones bucketed by mesh, transparent ones sorted back to front), characters with
// their animation sample, blob shadows and particles. FrameBuilder fills it without touching
// OpenGL; SceneRenderer submits it.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/MeshRenderer.h"

namespace engine::gfx {

constexpr size_t kMeshKindCount = 11;  // MeshKind values, Box .. Bench

// How the lit shader draws a surface: x is the kind, y..w its parameters. A material says
// it with its "_Surface" colour property; without one a mesh is plain.
enum class SurfaceKind : int {
    Plain = 0,     // the instance colour, lit
    Facade = 1,    // building walls with floors, windows and doors, roof with a parapet;
                   // y: palette offset
    Street = 2,    // asphalt with lane markings and crosswalks on a street grid;
                   // y: grid pitch, z: coordinate of a street's centre line (modulo the
                   // pitch), w: asphalt half width over the pitch
    Sidewalk = 3,  // paving slabs with a kerb; y: paved width around the building inside
    Wall = 4,      // stone wall with a coping
    Character = 5, // set by the skinned shader itself
    Lawn = 6,      // grass with a little grain
};

struct MeshInstance {
    engine::core::Mat4 model;
    engine::core::Vec4 color;
    engine::core::Vec4 surface{0, 0, 0, 0};
};

struct TransparentItem {
    MeshInstance instance;
    float distance;  // from the camera, for back-to-front order
    uint8_t mesh;
};

// Frames are absolute rows of the animation texture: a0/a1 the two frames around the
// current clip's time, b0/b1 the same for the clip fading out; weights x, y are the
// fractions between them, z the current clip's blend weight, w how much the character is
// highlighted (1 for leaders: a bright rim in the group's colour).
struct CharacterInstance {
    engine::core::Mat4 model;
    engine::core::Vec4 color;
    engine::core::Vec4 frames;
    engine::core::Vec4 weights;
};

struct ParticleInstance {
    engine::core::Vec4 positionSize;  // xyz, size in metres
    engine::core::Vec4 color;
};

struct RenderFrame {
    engine::core::Mat4 view{1.0f};
    engine::core::Mat4 projection{1.0f};
    engine::core::Mat4 viewProjection{1.0f};
    engine::core::Vec3 cameraPosition{0, 0, 0};
    engine::core::Vec3 cameraRight{1, 0, 0};
    engine::core::Vec3 cameraUp{0, 1, 0};
    float farClip = 1000.0f;
    bool hasCamera = false;

    std::array<std::vector<MeshInstance>, kMeshKindCount> opaque;
    std::vector<TransparentItem> transparent;
    // By level of detail: [0] close to the camera, [1] small on screen.
    std::array<std::vector<CharacterInstance>, 2> characters;
    bool charactersInstanced = true;
    std::vector<engine::core::Vec4> shadows;  // x, z, radius, strength
    std::vector<ParticleInstance> particles;

    void clear();
    size_t characterCount() const { return characters[0].size() + characters[1].size(); }
    // Draw calls SceneRenderer issues for this frame (3D part).
    int drawCalls() const;
};

}  // namespace engine::gfx
