/*
 * Builds baked bone animation in memory and moves it to and from a binary file. Bundles made by
 * prepare and bundles loaded by read pass through the same checkLayout, and write validates before
 * it touches the disk, so both directions keep one set of limits. Matrix access goes through
 * texelIndex, which turns clip, frame, bone and row into a position in the flat texel array. It
 * depends on boneCount, the clips' firstFrame values and the array size agreeing, so prepare or
 * read has to fill the bundle before matrices are stored or fetched.
 */
#include "engine/render/AnimationBundle.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace engine::render {

using engine::core::Mat4;

namespace {

constexpr char kMagic[4] = {'T', 'H', 'A', 'B'};
constexpr uint32_t kLoopFlag = 1u;

// Builds the value byte by byte, so the result is the same on any host and p needs no alignment.
// Bytes 01 02 00 00 give 1 + 2 * 256 = 513. The casts come before the shifts because a byte of 128
// or more shifted by 24 would not fit a signed int.
uint32_t loadU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// Reuses the bit pattern without converting the number: bytes 00 00 80 3F load as 0x3F800000,
// which is 1.0f.
float loadF32(const unsigned char* p) { return std::bit_cast<float>(loadU32(p)); }
void storeU32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
void storeF32(unsigned char* p, float v) { storeU32(p, std::bit_cast<uint32_t>(v)); }

std::string range(uint64_t lo, uint64_t hi) { return " out of range (" + std::to_string(lo) + "-" + std::to_string(hi) + ")"; }

// Callers pass an empty name when the name itself is at fault, so the message then identifies the
// clip by its index alone.
std::string clipLabel(size_t i, const std::string& name) {
    std::string s = "clip " + std::to_string(i);
    if (!name.empty()) s += " (\"" + name + "\")";
    return s;
}

// The limits shared by files and bundles built in memory; texels are checked by the callers.
bool checkLayout(uint32_t bones, const std::vector<AnimationBundle::Clip>& clips, uint32_t width, uint32_t height,
                 std::string& error) {
    using B = AnimationBundle;
    // The ranges are checked before any arithmetic uses them. At the limits the data would need
    // 256 clips * 65536 frames * 256 bones * 3 texels, about 12.9 billion, which overflows 32 bits
    // but not the uint64_t sums below.
    if (bones < 1 || bones > B::kMaxBones) {
        error = "bone count " + std::to_string(bones) + range(1, B::kMaxBones);
        return false;
    }
    if (clips.empty() || clips.size() > B::kMaxClips) {
        error = "clip count " + std::to_string(clips.size()) + range(1, B::kMaxClips);
        return false;
    }
    if (width < 1 || width > B::kMaxTextureSize || height < 1 || height > B::kMaxTextureSize) {
        error = "texture size " + std::to_string(width) + "x" + std::to_string(height) + " out of range (1-" +
                std::to_string(B::kMaxTextureSize) + " each way)";
        return false;
    }
    uint64_t frames = 0;
    for (size_t i = 0; i < clips.size(); ++i) {
        const auto& c = clips[i];
        // One of the 32 bytes is kept for the terminating NUL, hence at most 31. A NUL inside the
        // name is refused because a reader would stop there and get a shorter name.
        if (c.name.empty() || c.name.size() >= B::kNameBytes || c.name.find('\0') != std::string::npos) {
            error = clipLabel(i, "") + ": the name must be 1 to " + std::to_string(B::kNameBytes - 1) +
                    " bytes, NUL-terminated";
            return false;
        }
        for (size_t j = 0; j < i; ++j) {
            if (clips[j].name == c.name) {
                error = clipLabel(i, c.name) + ": the name is used twice";
                return false;
            }
        }
        if (c.frameCount < 1 || c.frameCount > B::kMaxFrames) {
            error = clipLabel(i, c.name) + ": frame count " + std::to_string(c.frameCount) + range(1, B::kMaxFrames);
            return false;
        }
        if (!std::isfinite(c.fps) || !(c.fps > 0) || c.fps > B::kMaxFps) {
            error = clipLabel(i, c.name) + ": fps must be above 0 and at most " + std::to_string(static_cast<int>(B::kMaxFps));
            return false;
        }
        // Each clip must start exactly where the previous one ended, so clips of 10, 20 and 5
        // frames start at 0, 10 and 30. This rules out both gaps and overlaps in the texture.
        if (c.firstFrame != frames) {
            error = clipLabel(i, c.name) + ": first frame " + std::to_string(c.firstFrame) + ", expected " +
                    std::to_string(frames) + " (clips follow one another)";
            return false;
        }
        frames += c.frameCount;
    }
    // Three texels per bone, one for each stored matrix row. 35 frames of 20 bones need 35 * 20 *
    // 3 = 2100 texels: a 64x32 texture has 2048 and is refused, 64x33 has 2112 and leaves 12 as
    // padding.
    uint64_t needed = frames * bones * 3;
    uint64_t available = static_cast<uint64_t>(width) * height;
    if (needed > available) {
        error = "the bone data needs " + std::to_string(needed) + " texels but the " + std::to_string(width) + "x" +
                std::to_string(height) + " texture has " + std::to_string(available);
        return false;
    }
    return true;
}

// Padding is checked as well as bone data. The message counts texels, not floats: a bad value at
// float 9 is reported as texel 9 / 4 = 2.
bool checkFinite(const std::vector<float>& texels, std::string& error) {
    for (size_t i = 0; i < texels.size(); ++i) {
        if (!std::isfinite(texels[i])) {
            error = "texel " + std::to_string(i / 4) + " holds a value that is not a finite number";
            return false;
        }
    }
    return true;
}

}  // namespace

// Sums in 64 bits and saturates instead of wrapping. Clips within the format's limits reach 256 *
// 65536 = 16777216 at most, so the cap matters only for clips that have not been checked.
uint32_t AnimationBundle::totalFrames() const {
    uint64_t n = 0;
    for (const Clip& c : clips) n += c.frameCount;
    return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

int AnimationBundle::findClip(std::string_view name) const {
    for (size_t i = 0; i < clips.size(); ++i) {
        if (clips[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// The members are assigned only after the checks, so a false return leaves the bundle as it was.
// Any firstFrame the caller supplied is overwritten with the running sum.
bool AnimationBundle::prepare(uint32_t bones, std::vector<Clip> clipList, uint32_t width, std::string& error) {
    uint64_t frames = 0;
    for (Clip& c : clipList) {
        c.firstFrame = static_cast<uint32_t>(frames > UINT32_MAX ? UINT32_MAX : frames);
        frames += c.frameCount;
    }
    uint64_t needed = frames * bones * 3;
    // Rounds up to whole rows: 2100 texels at width 64 give (2100 + 63) / 64 = 33 rows. A width of
    // 0 skips the division, and the height becomes 1 so that checkLayout can report the real
    // fault, be it the width, the bone count or an empty clip list.
    uint64_t height = width ? (needed + width - 1) / width : 0;
    if (height == 0) height = 1;
    // Must come before the cast to uint32_t below, which could otherwise cut a huge height down to
    // one that looks valid.
    if (height > kMaxTextureSize) {
        error = "the bone data needs " + std::to_string(needed) + " texels, more than a " + std::to_string(width) + "x" +
                std::to_string(kMaxTextureSize) + " texture holds";
        return false;
    }
    if (!checkLayout(bones, clipList, width, static_cast<uint32_t>(height), error)) return false;
    boneCount = bones;
    clips = std::move(clipList);
    textureWidth = width;
    textureHeight = static_cast<uint32_t>(height);
    texels.assign(static_cast<size_t>(width) * textureHeight * 4, 0.0f);
    Mat4 identity(1.0f);
    // setBoneMatrix finds its texels through boneCount, clips and texels, so all three must be in
    // place by now. Texels past the last matrix stay zero.
    for (size_t c = 0; c < clips.size(); ++c) {
        for (uint32_t f = 0; f < clips[c].frameCount; ++f) {
            for (uint32_t b = 0; b < boneCount; ++b) setBoneMatrix(c, f, b, identity);
        }
    }
    return true;
}

// The layout goes first because it bounds the texture size, so the product below is at most 4096 *
// 4096 * 4 floats. The members are public and can be changed at will, which is why the array
// length is compared as well.
bool AnimationBundle::validate(std::string& error) const {
    if (!checkLayout(boneCount, clips, textureWidth, textureHeight, error)) return false;
    size_t expected = static_cast<size_t>(textureWidth) * textureHeight * 4;
    if (texels.size() != expected) {
        error = "the texel array holds " + std::to_string(texels.size()) + " floats, the texture needs " +
                std::to_string(expected);
        return false;
    }
    return checkFinite(texels, error);
}

// With firstFrame 10, frame 2, 20 bones, bone 3 and row 1 the index is ((10 + 2) * 20 + 3) * 3 + 1
// = 730. In a texture 64 wide that is x = 26, y = 11. out is written only on success.
bool AnimationBundle::texelIndex(size_t clip, uint32_t frame, uint32_t bone, uint32_t row, size_t& out) const {
    if (clip >= clips.size() || frame >= clips[clip].frameCount || bone >= boneCount || row >= 3) return false;
    size_t t = ((static_cast<size_t>(clips[clip].firstFrame) + frame) * boneCount + bone) * 3 + row;
    // The ranges above do not prove that the array is long enough, since texels is a separate
    // public member. Texel 730 needs floats 2920 to 2923 to exist.
    if ((t + 1) * 4 > texels.size()) return false;
    out = t;
    return true;
}

// One texel holds one matrix row, while m is indexed by column first, hence m[c][r]. The fourth
// row is not stored and keeps the identity's 0, 0, 0, 1. If any row is out of range the whole
// result is the identity, never a half-filled matrix.
Mat4 AnimationBundle::boneMatrix(size_t clip, uint32_t frame, uint32_t bone) const {
    Mat4 m(1.0f);
    for (uint32_t r = 0; r < 3; ++r) {
        size_t t;
        if (!texelIndex(clip, frame, bone, r, t)) return Mat4(1.0f);
        for (int c = 0; c < 4; ++c) m[c][r] = texels[t * 4 + static_cast<size_t>(c)];
    }
    return m;
}

bool AnimationBundle::setBoneMatrix(size_t clip, uint32_t frame, uint32_t bone, const Mat4& m) {
    // All three positions are resolved before the first write, so a failed call changes nothing.
    size_t t[3];
    for (uint32_t r = 0; r < 3; ++r) {
        if (!texelIndex(clip, frame, bone, r, t[r])) return false;
    }
    for (uint32_t r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) texels[t[r] * 4 + static_cast<size_t>(c)] = m[c][r];
    }
    return true;
}

bool AnimationBundle::read(const std::string& path, AnimationBundle& out, std::string& error) {
    auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        return false;
    };
    // Some systems let a stream open a folder and fail only on reading, so folders get their own
    // message first. Passing ec keeps the test from throwing; a path that does not exist falls
    // through to the open failure below.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return fail("is a folder, not an animation bundle");
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open the animation bundle");
    in.seekg(0, std::ios::end);
    std::streamoff fileSize = in.tellg();
    in.seekg(0, std::ios::beg);
    if (fileSize < 0) return fail("cannot read the animation bundle");
    const uint64_t size = static_cast<uint64_t>(fileSize);

    // Reads no more than the file has and leaves the rest zero. The magic is tested before the
    // full header length, so a 20-byte file that starts with THAB is called truncated, while other
    // short files are called not a bundle.
    unsigned char header[kHeaderBytes] = {};
    in.read(reinterpret_cast<char*>(header), static_cast<std::streamsize>(std::min<uint64_t>(size, kHeaderBytes)));
    if (size < sizeof(kMagic) || std::memcmp(header, kMagic, sizeof(kMagic)) != 0)
        return fail("not an animation bundle (the file does not start with \"THAB\")");
    if (size < kHeaderBytes)
        return fail("truncated: " + std::to_string(size) + " bytes, the header alone is " + std::to_string(kHeaderBytes));
    const uint32_t version = loadU32(header + 4);
    if (version != kVersion)
        return fail("unsupported version " + std::to_string(version) + " (this build reads version " +
                    std::to_string(kVersion) + ")");
    AnimationBundle b;
    b.boneCount = loadU32(header + 8);
    const uint32_t clipCount = loadU32(header + 12);
    b.textureWidth = loadU32(header + 16);
    b.textureHeight = loadU32(header + 20);
    const uint32_t headerFrames = loadU32(header + 24);
    if (loadU32(header + 28) != 0) return fail("the reserved header field is not 0");
    // These limits must hold before anything is allocated from the header's numbers. They keep the
    // clip table within 12288 bytes and the texels within 256 MiB.
    if (b.boneCount < 1 || b.boneCount > kMaxBones)
        return fail("bone count " + std::to_string(b.boneCount) + range(1, kMaxBones));
    if (clipCount < 1 || clipCount > kMaxClips) return fail("clip count " + std::to_string(clipCount) + range(1, kMaxClips));
    if (b.textureWidth < 1 || b.textureWidth > kMaxTextureSize || b.textureHeight < 1 || b.textureHeight > kMaxTextureSize)
        return fail("texture size " + std::to_string(b.textureWidth) + "x" + std::to_string(b.textureHeight) +
                    " out of range (1-" + std::to_string(kMaxTextureSize) + " each way)");
    const uint64_t texelCount = static_cast<uint64_t>(b.textureWidth) * b.textureHeight;
    // The size must match exactly: 2 clips and a 64x33 texture make 32 + 2 * 48 + 2112 * 16 =
    // 33920 bytes. Comparing now means a damaged count is reported before the table or the texels
    // are read.
    const uint64_t expected = kHeaderBytes + kClipBytes * clipCount + kTexelBytes * texelCount;
    if (size < expected)
        return fail("truncated: " + std::to_string(size) + " bytes, the header describes " + std::to_string(expected));
    if (size > expected)
        return fail("trailing data: " + std::to_string(size) + " bytes, the header describes " + std::to_string(expected));

    std::vector<unsigned char> table(kClipBytes * clipCount);
    if (!in.read(reinterpret_cast<char*>(table.data()), static_cast<std::streamsize>(table.size())))
        return fail("cannot read the clip table");
    b.clips.resize(clipCount);
    for (uint32_t i = 0; i < clipCount; ++i) {
        const unsigned char* e = table.data() + static_cast<size_t>(i) * kClipBytes;
        const char* name = reinterpret_cast<const char*>(e);
        // strnlen stops at 32 bytes, so a field without a NUL yields kNameBytes and is refused
        // instead of being read past its end.
        size_t len = strnlen(name, kNameBytes);
        if (len == 0 || len == kNameBytes)
            return fail(clipLabel(i, "") + ": the name must be 1 to " + std::to_string(kNameBytes - 1) +
                        " bytes, NUL-terminated");
        Clip& c = b.clips[i];
        c.name.assign(name, len);
        c.frameCount = loadU32(e + 32);
        c.fps = loadF32(e + 36);
        const uint32_t flags = loadU32(e + 40);
        // Only bit 0 has a meaning, so a value such as 3 is refused rather than loaded with bit 1
        // ignored.
        if (flags & ~kLoopFlag) return fail(clipLabel(i, c.name) + ": unknown flags " + std::to_string(flags));
        c.loop = (flags & kLoopFlag) != 0;
        c.firstFrame = loadU32(e + 44);
    }
    std::string why;
    // Covers what the header checks could not: duplicate names, frame counts, fps, firstFrame
    // values and whether the bone data fits the texture.
    if (!checkLayout(b.boneCount, b.clips, b.textureWidth, b.textureHeight, why)) return fail(why);
    if (b.totalFrames() != headerFrames)
        return fail("the header counts " + std::to_string(headerFrames) + " frames but the clips hold " +
                    std::to_string(b.totalFrames()));

    b.texels.resize(static_cast<size_t>(texelCount) * 4);
    // On a little-endian host the file's bytes already are the floats in memory and are read
    // straight into the array. Other hosts decode them one by one.
    if constexpr (std::endian::native == std::endian::little) {
        if (!in.read(reinterpret_cast<char*>(b.texels.data()), static_cast<std::streamsize>(texelCount * kTexelBytes)))
            return fail("cannot read the texels");
    } else {
        std::vector<unsigned char> raw(static_cast<size_t>(texelCount * kTexelBytes));
        if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size())))
            return fail("cannot read the texels");
        for (size_t i = 0; i < b.texels.size(); ++i) b.texels[i] = loadF32(raw.data() + i * 4);
    }
    if (!checkFinite(b.texels, why)) return fail(why);
    // The only place that touches out, reached after every check has passed.
    out = std::move(b);
    return true;
}

bool AnimationBundle::write(const std::string& path, const AnimationBundle& bundle, std::string& error) {
    std::string why;
    if (!bundle.validate(why)) {
        error = path + ": not written, " + why;
        return false;
    }
    // Starting from zeros supplies the reserved header field and the padding after each name.
    // validate has limited names to 31 bytes, so each memcpy below stays inside its field and
    // leaves a terminating NUL.
    std::vector<unsigned char> head(kHeaderBytes + kClipBytes * bundle.clips.size(), 0);
    std::memcpy(head.data(), kMagic, sizeof(kMagic));
    storeU32(head.data() + 4, kVersion);
    storeU32(head.data() + 8, bundle.boneCount);
    storeU32(head.data() + 12, static_cast<uint32_t>(bundle.clips.size()));
    storeU32(head.data() + 16, bundle.textureWidth);
    storeU32(head.data() + 20, bundle.textureHeight);
    storeU32(head.data() + 24, bundle.totalFrames());
    for (size_t i = 0; i < bundle.clips.size(); ++i) {
        const Clip& c = bundle.clips[i];
        unsigned char* e = head.data() + kHeaderBytes + i * kClipBytes;
        std::memcpy(e, c.name.data(), c.name.size());
        storeU32(e + 32, c.frameCount);
        storeF32(e + 36, c.fps);
        storeU32(e + 40, c.loop ? kLoopFlag : 0u);
        storeU32(e + 44, c.firstFrame);
    }
    // The temporary file sits beside the target, so the rename stays within one file system.
    const std::string temp = path + ".tmp";
    {
        std::ofstream outFile(temp, std::ios::binary | std::ios::trunc);
        if (!outFile) {
            error = path + ": cannot write the animation bundle";
            return false;
        }
        outFile.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
        if constexpr (std::endian::native == std::endian::little) {
            outFile.write(reinterpret_cast<const char*>(bundle.texels.data()),
                          static_cast<std::streamsize>(bundle.texels.size() * sizeof(float)));
        } else {
            std::vector<unsigned char> raw(bundle.texels.size() * 4);
            for (size_t i = 0; i < bundle.texels.size(); ++i) storeF32(raw.data() + i * 4, bundle.texels[i]);
            outFile.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
        }
        // Pushes buffered bytes out so that a full disk shows in the stream's state before the old
        // file is replaced. The stream is closed before the removal because some systems refuse to
        // delete an open file; on success the end of the block closes it ahead of the rename.
        outFile.flush();
        if (!outFile) {
            outFile.close();
            std::remove(temp.c_str());
            error = path + ": writing the animation bundle failed";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        error = path + ": cannot replace the animation bundle (" + ec.message() + ")";
        return false;
    }
    return true;
}

}  // namespace engine::render
