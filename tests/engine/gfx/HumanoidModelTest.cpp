/*
 * Checks the built-in humanoid without drawing it: its two meshes, the poses of its three clips
 * and the bundle they are baked into. Poses are probed by sending a point through a bone's matrix
 * and comparing where it ends up. The last test compares one baked matrix with a freshly computed
 * pose and then takes the bundle through a temporary file and back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/gfx/HumanoidModel.h"

using engine::core::Mat4;
using engine::core::Vec3;
using engine::core::Vec4;
using engine::gfx::HumanoidModel;
using engine::render::AnimationBundle;

namespace {

// Takes a point given in the bind pose to where the bone carries it; the w of 1 makes the
// translation count.
Vec3 posed(const std::vector<Mat4>& bones, int bone, const Vec3& p) {
    return Vec3(bones[static_cast<size_t>(bone)] * Vec4(p, 1.0f));
}

// Where a foot is at time t of a clip: the ankle carried by the lower leg's bone.
Vec3 foot(size_t clip, float t, int lowerLeg) {
    std::vector<Mat4> bones;
    HumanoidModel::pose(clip, t, bones);
    float x = lowerLeg == HumanoidModel::LowerLegL ? -0.1f : 0.1f;
    return posed(bones, lowerLeg, Vec3(x, 0.05f, 0.05f));
}

}  // namespace

TEST(HumanoidModel, BothMeshesStandOnTheOriginAtCharacterHeight) {
    for (int lod = 0; lod < 2; ++lod) {
        auto m = HumanoidModel::mesh(lod);
        Vec3 lo, hi;
        m.bounds(lo, hi);
        EXPECT_NEAR(lo.y, 0.0f, 1e-4f) << "lod " << lod;
        EXPECT_NEAR(hi.y, 1.87f, 0.05f) << "lod " << lod;
        EXPECT_LT(hi.x - lo.x, 0.8f);
        // The bone index is stored as a float, so its range is checked here: a value outside it
        // would pick a matrix that does not exist.
        for (const auto& v : m.vertices) {
            ASSERT_GE(v.bone, 0.0f);
            ASSERT_LT(v.bone, static_cast<float>(HumanoidModel::BoneCount));
        }
    }
    EXPECT_LT(HumanoidModel::mesh(1).vertices.size() * 2, HumanoidModel::mesh(0).vertices.size());
}

TEST(HumanoidModel, ClipsLoopSeamlesslyAndWalkingMovesTheFeetInTurn) {
    const auto& clips = HumanoidModel::clips();
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].name, "idle");
    EXPECT_EQ(clips[1].name, "walk");
    EXPECT_EQ(clips[2].name, "run");
    for (size_t c = 0; c < clips.size(); ++c) {
        std::vector<Mat4> start, end;
        HumanoidModel::pose(c, 0.0f, start);
        HumanoidModel::pose(c, clips[c].length(), end);
        for (int b = 0; b < HumanoidModel::BoneCount; ++b) {
            // Set off from the joint, because a point right on it would stay put when the bone
            // turns about it and would hide a jump.
            Vec3 p = HumanoidModel::joint(b) + Vec3(0, -0.1f, 0.05f);
            EXPECT_LT(glm::length(posed(start, b, p) - posed(end, b, p)), 1e-3f) << clips[c].name << " bone " << b;
        }
    }
    // Walk and run, by the order asserted above; idle has no stride to compare.
    for (size_t c : {size_t(1), size_t(2)}) {
        float quarter = clips[c].length() * 0.25f;
        // A quarter into the cycle the left foot is ahead and the right behind, half a
        // cycle later the other way round.
        EXPECT_GT(foot(c, quarter, HumanoidModel::LowerLegL).z, foot(c, quarter, HumanoidModel::LowerLegR).z + 0.1f);
        EXPECT_LT(foot(c, quarter * 3, HumanoidModel::LowerLegL).z, foot(c, quarter * 3, HumanoidModel::LowerLegR).z - 0.1f);
    }
    // Standing still, nothing strays far from the bind pose.
    std::vector<Mat4> idle;
    HumanoidModel::pose(0, 0.3f, idle);
    EXPECT_LT(glm::length(posed(idle, HumanoidModel::Head, Vec3(0, 1.66f, 0)) - Vec3(0, 1.66f, 0)), 0.05f);
    // Out-of-range clips and times are safe.
    std::vector<Mat4> none;
    HumanoidModel::pose(99, 1.0f, none);
    // Even an unknown clip fills in every bone, so callers can index the result without checking
    // the clip first.
    EXPECT_EQ(none.size(), static_cast<size_t>(HumanoidModel::BoneCount));
    HumanoidModel::pose(1, std::nanf(""), none);
    EXPECT_TRUE(std::isfinite(none[0][3][1]));
}

TEST(HumanoidModel, BakedBundleHoldsEveryPoseAndSurvivesTheFile) {
    AnimationBundle bundle;
    std::string error;
    ASSERT_TRUE(HumanoidModel::bake(bundle, error)) << error;
    ASSERT_TRUE(bundle.validate(error)) << error;
    EXPECT_EQ(bundle.boneCount, static_cast<uint32_t>(HumanoidModel::BoneCount));
    ASSERT_GE(bundle.findClip("run"), 0);
    std::vector<Mat4> expect;
    size_t run = static_cast<size_t>(bundle.findClip("run"));
    // Baked frame 7 must equal the pose at 7 / fps seconds.
    HumanoidModel::pose(run, 7.0f / bundle.clips[run].fps, expect);
    Mat4 got = bundle.boneMatrix(run, 7, HumanoidModel::UpperLegL);
    for (int c = 0; c < 4; ++c) {
        // Three rows are enough, as the bottom row of such a transform is a constant 0, 0, 0, 1.
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(got[c][r], expect[HumanoidModel::UpperLegL][c][r], 1e-6f);
    }
    // The process id keeps test runs going on at the same time from sharing a file.
    auto path = std::filesystem::temp_directory_path() / ("throng_bundle_" + std::to_string(::getpid()));
    ASSERT_TRUE(AnimationBundle::write(path.string(), bundle, error)) << error;
    AnimationBundle back;
    ASSERT_TRUE(AnimationBundle::read(path.string(), back, error)) << error;
    std::filesystem::remove(path);
    EXPECT_EQ(back.texels, bundle.texels);
    EXPECT_EQ(back.clips.size(), bundle.clips.size());
}
