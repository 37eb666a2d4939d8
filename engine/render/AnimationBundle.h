#pragma once
// Baked skeletal animation for instanced crowds: every clip's bone matrices, frame by frame,
// in one RGBA32F texture the vertex shader samples. One file per bundle.
//
// File format (little-endian; integers are uint32, reals IEEE-754 binary32):
//   header, 32 bytes
//     0  magic        "THAB"
//     4  version      1
//     8  boneCount    1..256
//    12  clipCount    1..256
//    16  width        texture width in texels, 1..4096
//    20  height       texture height in texels, 1..4096
//    24  totalFrames  sum of the clips' frame counts
//    28  reserved     0
//   clip table, clipCount entries of 48 bytes
//     0  name[32]     UTF-8, NUL-padded, 1..31 bytes, unique in the bundle
//    32  frameCount   1..65536
//    36  fps          finite, above 0, at most 1000
//    40  flags        bit 0: loops; other bits 0
//    44  firstFrame   frames of the clips before this one (clips are stored in table order)
//   texels, width * height of them, 16 bytes each (r, g, b, a), row by row from (0, 0)
//     Bone b at frame f of clip c is three texels, the rows of its 3x4 bone matrix, at
//     t = ((firstFrame(c) + f) * boneCount + b) * 3 + row, x = t % width, y = t / width.
//     totalFrames * boneCount * 3 texels must fit; the rest is padding. Values are finite.
// The file is exactly 32 + 48 * clipCount + 16 * width * height bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine::render {

class AnimationBundle {
public:
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kMaxBones = 256;
    static constexpr uint32_t kMaxClips = 256;
    static constexpr uint32_t kMaxFrames = 65536;
    static constexpr uint32_t kMaxTextureSize = 4096;
    static constexpr float kMaxFps = 1000.0f;
    static constexpr size_t kHeaderBytes = 32;
    static constexpr size_t kClipBytes = 48;
    static constexpr size_t kNameBytes = 32;
    static constexpr size_t kTexelBytes = 16;

    struct Clip {
        std::string name;
        uint32_t frameCount = 1;
        float fps = 30.0f;
        bool loop = true;
        uint32_t firstFrame = 0;  // set by prepare() and read()
        float length() const { return fps > 0 ? static_cast<float>(frameCount) / fps : 0.0f; }
    };

    uint32_t boneCount = 0;
    std::vector<Clip> clips;
    uint32_t textureWidth = 0;
    uint32_t textureHeight = 0;
    std::vector<float> texels;  // textureWidth * textureHeight * 4

    // Lays the clips out one after another and sizes a zeroed texture `width` texels wide
    // (every bone matrix starts as the identity). False with error if the result breaks a
    // limit of the format.
    bool prepare(uint32_t bones, std::vector<Clip> clipList, uint32_t width, std::string& error);
    // Checks everything the file format requires.
    bool validate(std::string& error) const;

    uint32_t totalFrames() const;
    int findClip(std::string_view name) const;  // -1 when absent
    // Texel index of one row of a bone matrix; false when clip, frame or bone is out of range.
    bool texelIndex(size_t clip, uint32_t frame, uint32_t bone, uint32_t row, size_t& out) const;
    // Identity when out of range.
    engine::core::Mat4 boneMatrix(size_t clip, uint32_t frame, uint32_t bone) const;
    // Stores the top three rows of m; false when out of range.
    bool setBoneMatrix(size_t clip, uint32_t frame, uint32_t bone, const engine::core::Mat4& m);

    // Reads a bundle file. On failure `out` is untouched and error is one line naming the
    // file and the fault.
    static bool read(const std::string& path, AnimationBundle& out, std::string& error);
    // Writes through a temporary file renamed into place, so a failed write leaves any
    // previous file intact.
    static bool write(const std::string& path, const AnimationBundle& bundle, std::string& error);
};

}  // namespace engine::render
