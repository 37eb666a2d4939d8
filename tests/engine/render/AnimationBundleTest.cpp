/*
 * Checks the animation bundle's binary format from both ends: a small sample is written and read
 * back, then its bytes are damaged one way at a time and the exact error is compared. The file is
 * a 32-byte header, a 48-byte record per clip, then the texels at 16 bytes each, all of which the
 * tests address by byte offset. Bad input must leave both the target bundle and an existing file
 * as they were. The last test passes a bundle on to InstancingSettings, whose state is static and
 * is therefore reset around each test.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/render/AnimationBundle.h"
#include "engine/render/InstancingSettings.h"

using namespace engine::core;
using namespace engine::render;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Gives each test its own temporary folder, named after the process id and the test, so that runs
// side by side do not touch each other's files. The folder is removed before use as well as after,
// in case an interrupted run left one under the same name.
class AnimationBundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("throng-bundle-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::core::Engine::reset();
    }
    void TearDown() override {
        fs::remove_all(dir);
        engine::core::Engine::reset();
    }
    std::string path(const char* name) const { return (dir / name).string(); }

    // Two bones; "idle" 4 frames looping at 30 fps, "run" 3 frames once at 24 fps; 8 texels
    // wide, so 42 texels of bone data in an 8 x 6 texture. Every matrix is distinct.
    static AnimationBundle sample() {
        // Each matrix takes three texels of four floats, so 7 frames * 2 bones * 3 = 42 texels. At
        // 8 a row that needs 6 rows, or 48 texels, the last 6 of them padding.
        AnimationBundle b;
        std::string error;
        EXPECT_TRUE(b.prepare(2, {{"idle", 4, 30.0f, true}, {"run", 3, 24.0f, false}}, 8, error)) << error;
        for (size_t c = 0; c < b.clips.size(); ++c) {
            for (uint32_t f = 0; f < b.clips[c].frameCount; ++f) {
                for (uint32_t bone = 0; bone < b.boneCount; ++bone) {
                    // The translation spells out clip, frame and bone, so a matrix stored at or
                    // read from the wrong index shows up as a wrong position.
                    Mat4 m = glm::translate(Mat4(1.0f), Vec3(float(c), float(f), float(bone))) *
                             glm::mat4_cast(math::euler(0, 10.0f * float(f + 1), 5.0f * float(bone)));
                    b.setBoneMatrix(c, f, bone, m);
                }
            }
        }
        return b;
    }
    static Bytes load(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static void save(const std::string& p, const Bytes& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Writes the lowest byte first whatever the host's byte order, as the file stores it. The
    // caller must leave four bytes from the offset on; nothing here grows the buffer.
    static void putU32(Bytes& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
    }
    // Goes through the bit pattern, so NaN and infinity can be planted in the file too.
    static void putF32(Bytes& b, size_t at, float v) { putU32(b, at, std::bit_cast<uint32_t>(v)); }

    fs::path dir;
};

TEST_F(AnimationBundleTest, RoundTripKeepsEveryField) {
    AnimationBundle original = sample();
    EXPECT_EQ(original.textureHeight, 6u);
    // Clips share one run of frames: "idle" holds 0 to 3, so "run" starts at 4.
    EXPECT_EQ(original.clips[1].firstFrame, 4u);
    EXPECT_NEAR(original.clips[0].length(), 4.0f / 30.0f, 1e-6);
    std::string error;
    ASSERT_TRUE(AnimationBundle::write(path("crowd.bundle"), original, error)) << error;
    // 32 + 96 + 768 = 896 bytes, the size that the corruption cases count from.
    EXPECT_EQ(fs::file_size(path("crowd.bundle")), 32u + 2 * 48u + 48 * 16u);
    // A successful write must not leave its temporary file behind.
    EXPECT_FALSE(fs::exists(path("crowd.bundle.tmp")));

    AnimationBundle read;
    ASSERT_TRUE(AnimationBundle::read(path("crowd.bundle"), read, error)) << error;
    EXPECT_EQ(read.boneCount, 2u);
    ASSERT_EQ(read.clips.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read.clips[i].name, original.clips[i].name);
        EXPECT_EQ(read.clips[i].frameCount, original.clips[i].frameCount);
        EXPECT_EQ(read.clips[i].fps, original.clips[i].fps);
        EXPECT_EQ(read.clips[i].loop, original.clips[i].loop);
        EXPECT_EQ(read.clips[i].firstFrame, original.clips[i].firstFrame);
    }
    EXPECT_EQ(read.textureWidth, 8u);
    EXPECT_EQ(read.textureHeight, 6u);
    EXPECT_EQ(read.texels, original.texels);
    EXPECT_EQ(read.findClip("run"), 1);
    EXPECT_EQ(read.findClip("walk"), -1);

    // Clip 1, frame 2, bone 1: the translation is (1, 2, 1) and the angles are 10 * (2 + 1) = 30
    // and 5 * 1 = 5. This goes through the bundle read from disk, so it covers packing, file and
    // unpacking together.
    Mat4 m = read.boneMatrix(1, 2, 1);
    Mat4 expected = glm::translate(Mat4(1.0f), Vec3(1, 2, 1)) * glm::mat4_cast(math::euler(0, 30.0f, 5.0f));
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(m[c][r], expected[c][r], 1e-6) << c << "," << r;
    }
    // "run" has frames 0 to 2, so frame 3 is one past its end; the next two lines do the same for
    // the clip and the bone.
    EXPECT_EQ(read.boneMatrix(1, 3, 0), Mat4(1.0f)) << "out of range reads the identity";
    EXPECT_EQ(read.boneMatrix(2, 0, 0), Mat4(1.0f));
    EXPECT_EQ(read.boneMatrix(0, 0, 2), Mat4(1.0f));
}

TEST_F(AnimationBundleTest, MissingFileIsOneClearError) {
    AnimationBundle b;
    // A marker value: a failed read must not change the caller's bundle.
    b.boneCount = 7;
    std::string error;
    EXPECT_FALSE(AnimationBundle::read(path("nope.bundle"), b, error));
    EXPECT_EQ(error, path("nope.bundle") + ": cannot open the animation bundle");
    EXPECT_EQ(b.boneCount, 7u);
    EXPECT_FALSE(AnimationBundle::read(dir.string(), b, error));
    EXPECT_EQ(error, dir.string() + ": is a folder, not an animation bundle");
}

TEST_F(AnimationBundleTest, EachCorruptionIsNamed) {
    std::string error;
    ASSERT_TRUE(AnimationBundle::write(path("good.bundle"), sample(), error)) << error;
    const Bytes good = load(path("good.bundle"));
    ASSERT_EQ(good.size(), 896u);
    // The clip records start after the header, 48 bytes apart, and the texels follow at 80 + 48 =
    // 128. Within a record the name takes 32 bytes, then come the frame count at 32, fps at 36,
    // flags at 40 and first frame at 44.
    const size_t clip0 = 32, clip1 = 80, texels = 128;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case {
        const char* what;
        std::function<void(Bytes&)> corrupt;
        std::string expect;
    };
    // Each row must get past the checks that come before the one it names. "small texture"
    // therefore also cuts 8 * 16 bytes, one row, so that the file size agrees with the new height
    // and the texel count is what fails. "huge claim" expects 128 + 4096 * 4096 * 16 = 268435584
    // bytes. "infinite padding" alters the file's last float, in texel 47, which shows that texels
    // beyond the 42 in use are checked as well.
    const std::vector<Case> cases = {
        {"magic", [](Bytes& b) { b[0] = 'X'; }, "not an animation bundle (the file does not start with \"THAB\")"},
        {"tiny", [](Bytes& b) { b.resize(2); }, "not an animation bundle (the file does not start with \"THAB\")"},
        {"short header", [](Bytes& b) { b.resize(20); }, "truncated: 20 bytes, the header alone is 32"},
        {"version", [](Bytes& b) { putU32(b, 4, 2); }, "unsupported version 2 (this build reads version 1)"},
        {"no bones", [](Bytes& b) { putU32(b, 8, 0); }, "bone count 0 out of range (1-256)"},
        {"many bones", [](Bytes& b) { putU32(b, 8, 300); }, "bone count 300 out of range (1-256)"},
        {"no clips", [](Bytes& b) { putU32(b, 12, 0); }, "clip count 0 out of range (1-256)"},
        {"wide", [](Bytes& b) { putU32(b, 16, 5000); }, "texture size 5000x6 out of range (1-4096 each way)"},
        {"zero height", [](Bytes& b) { putU32(b, 20, 0); }, "texture size 8x0 out of range (1-4096 each way)"},
        {"reserved", [](Bytes& b) { putU32(b, 28, 1); }, "the reserved header field is not 0"},
        {"cut short", [](Bytes& b) { b.pop_back(); }, "truncated: 895 bytes, the header describes 896"},
        {"huge claim", [](Bytes& b) { putU32(b, 16, 4096); putU32(b, 20, 4096); },
         "truncated: 896 bytes, the header describes 268435584"},
        {"trailing", [](Bytes& b) { b.push_back(0); }, "trailing data: 897 bytes, the header describes 896"},
        {"empty name", [&](Bytes& b) { b[clip0] = 0; }, "clip 0: the name must be 1 to 31 bytes, NUL-terminated"},
        {"unterminated name", [&](Bytes& b) { std::memset(&b[clip0], 'a', 32); },
         "clip 0: the name must be 1 to 31 bytes, NUL-terminated"},
        {"duplicate name", [&](Bytes& b) { std::memcpy(&b[clip1], "idle", 5); },
         "clip 1 (\"idle\"): the name is used twice"},
        {"no frames", [&](Bytes& b) { putU32(b, clip0 + 32, 0); },
         "clip 0 (\"idle\"): frame count 0 out of range (1-65536)"},
        {"zero fps", [&](Bytes& b) { putF32(b, clip1 + 36, 0); }, "clip 1 (\"run\"): fps must be above 0 and at most 1000"},
        {"nan fps", [&](Bytes& b) { putF32(b, clip1 + 36, nan); }, "clip 1 (\"run\"): fps must be above 0 and at most 1000"},
        {"flags", [&](Bytes& b) { putU32(b, clip0 + 40, 6); }, "clip 0 (\"idle\"): unknown flags 6"},
        {"first frame", [&](Bytes& b) { putU32(b, clip1 + 44, 5); },
         "clip 1 (\"run\"): first frame 5, expected 4 (clips follow one another)"},
        {"frame total", [](Bytes& b) { putU32(b, 24, 9); }, "the header counts 9 frames but the clips hold 7"},
        {"small texture", [](Bytes& b) { putU32(b, 20, 5); b.resize(b.size() - 8 * 16); },
         "the bone data needs 42 texels but the 8x5 texture has 40"},
        {"nan texel", [&](Bytes& b) { putF32(b, texels + 3 * 16 + 8, nan); },
         "texel 3 holds a value that is not a finite number"},
        {"infinite padding", [&](Bytes& b) { putF32(b, b.size() - 4, std::numeric_limits<float>::infinity()); },
         "texel 47 holds a value that is not a finite number"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row keeps one row's damage out of the next.
        Bytes bytes = good;
        c.corrupt(bytes);
        save(path("bad.bundle"), bytes);
        AnimationBundle out;
        out.boneCount = 99;
        // Emptied so that the previous row's message cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(AnimationBundle::read(path("bad.bundle"), out, error)) << c.what;
        EXPECT_EQ(error, path("bad.bundle") + ": " + c.expect) << c.what;
        EXPECT_EQ(out.boneCount, 99u) << c.what << ": a failed read leaves the target alone";
    }
}

TEST_F(AnimationBundleTest, InvalidBundlesAreNotWritten) {
    std::string error;
    ASSERT_TRUE(AnimationBundle::write(path("crowd.bundle"), sample(), error));
    const Bytes before = load(path("crowd.bundle"));

    AnimationBundle broken = sample();
    // One float short: 48 texels * 4 = 192 are needed and 191 remain. The good file already at
    // that path must survive the refused write byte for byte.
    broken.texels.pop_back();
    EXPECT_FALSE(AnimationBundle::write(path("crowd.bundle"), broken, error));
    EXPECT_EQ(error, path("crowd.bundle") + ": not written, the texel array holds 191 floats, the texture needs 192");
    EXPECT_EQ(load(path("crowd.bundle")), before);

    AnimationBundle longName;
    // A name has 32 bytes including its NUL, so 32 characters are one too many.
    EXPECT_FALSE(longName.prepare(1, {{std::string(32, 'x'), 1, 30.0f, true}}, 4, error));
    EXPECT_EQ(error, "clip 0: the name must be 1 to 31 bytes, NUL-terminated");
    AnimationBundle tooBig;
    // Bones, frames and width are each at their allowed maximum; it is the product, 65536 * 256 *
    // 3 = 50331648, that exceeds the 4096 * 4096 = 16777216 texels of the largest texture.
    EXPECT_FALSE(tooBig.prepare(256, {{"idle", 65536, 30.0f, true}}, 4096, error));
    EXPECT_EQ(error, "the bone data needs 50331648 texels, more than a 4096x4096 texture holds");

    // The parent folder does not exist, and write() reports that instead of creating it.
    EXPECT_FALSE(AnimationBundle::write((dir / "missing" / "x.bundle").string(), sample(), error));
    EXPECT_EQ(error, (dir / "missing" / "x.bundle").string() + ": cannot write the animation bundle");
}

// Instancing is active when it is both enabled and has a bundle. After a reset it is enabled but
// empty, so the test supplies the bundle first and then switches the setting off to show that each
// condition counts.
TEST_F(AnimationBundleTest, InstancingUsesTheLoadedBundle) {
    EXPECT_TRUE(InstancingSettings::enabled());
    EXPECT_FALSE(InstancingSettings::active()) << "nothing to draw with yet";
    std::string error;
    ASSERT_TRUE(AnimationBundle::write(path("crowd.bundle"), sample(), error));
    ASSERT_TRUE(InstancingSettings::loadBundle(path("crowd.bundle"), error)) << error;
    auto loaded = InstancingSettings::bundle();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->findClip("run"), 1);
    EXPECT_TRUE(InstancingSettings::active());

    // The error names the new path, while the bundle in use stays the very same one, so drawing
    // can carry on after a failed reload.
    EXPECT_FALSE(InstancingSettings::loadBundle(path("gone.bundle"), error));
    EXPECT_EQ(error, path("gone.bundle") + ": cannot open the animation bundle");
    EXPECT_EQ(InstancingSettings::bundle(), loaded) << "a failed load keeps the current bundle";

    InstancingSettings::setEnabled(false);
    EXPECT_FALSE(InstancingSettings::active());
}

}  // namespace
