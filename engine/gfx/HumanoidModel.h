#pragma once
// Our low-poly humanoid: an 11-bone skeleton, its mesh (each part rigidly bound to one bone,
// 1.8 m tall, standing on the origin and facing +z) and the poses of its clips "idle",
// "walk" and "run", computed from a few sine curves. The character baker writes the poses
// into an animation bundle; the renderer draws this mesh and, without a bundle file, bakes
// the same poses in memory.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gfx/MeshData.h"
#include "engine/render/AnimationBundle.h"

namespace engine::gfx {

class HumanoidModel {
public:
    enum Bone : int {
        Hips, Chest, Head, UpperArmL, LowerArmL, UpperArmR, LowerArmR, UpperLegL, LowerLegL, UpperLegR, LowerLegR,
        BoneCount
    };
    static constexpr uint32_t kTextureWidth = 1024;

    static int parent(int bone);                      // -1 for the hips
    static engine::core::Vec3 joint(int bone);        // bind-pose joint, model space
    static const std::vector<engine::render::AnimationBundle::Clip>& clips();
    // Level of detail 0 for close-ups; 1 (about a third of the vertices) for characters that
    // are small on screen.
    static MeshData mesh(int lod = 0);

    // Skinning matrices (posed joint frame times inverse bind) of every bone for a clip
    // (index into clips()) at t seconds; loops wrap, others hold their last pose.
    static void pose(size_t clip, float t, std::vector<engine::core::Mat4>& out);
    // Every frame of every clip into a bundle.
    static bool bake(engine::render::AnimationBundle& out, std::string& error);
};

}  // namespace engine::gfx
