/*
 * Builds a low-poly figure and animates it with skinning matrices computed from a joint table and
 * sine curves. pose() turns a time into a phase from 0 to 1, has idle(), walk() or run() fill in
 * angles for the bones, and chains these from parent to child; bake() samples pose() frame by
 * frame into a bundle. mesh() tags its parts with the same bone indices and starts the limbs at
 * the same joints, so editing the joint table changes both the shape and the motion.
 */
#include "engine/gfx/HumanoidModel.h"

#include <algorithm>
#include <cmath>

namespace engine::gfx {

using engine::core::Mat4;
using engine::core::Vec3;
using engine::core::Vec4;
using engine::render::AnimationBundle;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;

// Each parent has a lower index than its child. pose() relies on this to finish the skeleton in
// one forward pass.
const int kParents[HumanoidModel::BoneCount] = {-1, 0, 1, 1, 3, 1, 5, 0, 7, 0, 9};
// Positions are in model space, not relative to the parent; pose() subtracts the parent's. The
// left lower arm, for example, sits at (-0.02, -0.28, 0) from its upper arm.
const Vec3 kJoints[HumanoidModel::BoneCount] = {
    {0, 0.90f, 0},      {0, 1.00f, 0},      {0, 1.45f, 0},     {-0.27f, 1.40f, 0}, {-0.29f, 1.12f, 0},
    {0.27f, 1.40f, 0},  {0.29f, 1.12f, 0},  {-0.10f, 0.88f, 0}, {-0.10f, 0.48f, 0}, {0.10f, 0.88f, 0},
    {0.10f, 0.48f, 0}};

// Euler rotation in degrees: yaw about y, then pitch about x, then roll about z.
Mat4 rotation(float pitch, float yaw, float roll) {
    Mat4 m(1.0f);
    // glm::rotate multiplies on the right, so a vertex is rolled first, then pitched, then yawed.
    // Reordering these calls changes every pose that mixes axes.
    m = glm::rotate(m, yaw * kDeg, Vec3(0, 1, 0));
    m = glm::rotate(m, pitch * kDeg, Vec3(1, 0, 0));
    m = glm::rotate(m, roll * kDeg, Vec3(0, 0, 1));
    return m;
}

struct Pose {
    Vec3 hipsOffset{0, 0, 0};
    Vec3 euler[HumanoidModel::BoneCount]{};  // pitch, yaw, roll per bone
};

// Angles are written as the motion reads: a leg or arm "forward" swing moves the hand or
// foot to +z (a negative pitch for a limb hanging down); a knee bend moves the foot back.
void limbs(Pose& p, float legL, float legR, float kneeL, float kneeR, float armL, float armR, float elbowL,
           float elbowR, float armOut) {
    p.euler[HumanoidModel::UpperLegL].x = -legL;
    p.euler[HumanoidModel::UpperLegR].x = -legR;
    p.euler[HumanoidModel::LowerLegL].x = kneeL;
    p.euler[HumanoidModel::LowerLegR].x = kneeR;
    p.euler[HumanoidModel::UpperArmL].x = -armL;
    p.euler[HumanoidModel::UpperArmR].x = -armR;
    p.euler[HumanoidModel::LowerArmL].x = -elbowL;
    p.euler[HumanoidModel::LowerArmR].x = -elbowR;
    // Positive roll moves a hanging limb towards +x, so the left arm, at negative x, needs the
    // opposite sign to swing away from the body.
    p.euler[HumanoidModel::UpperArmL].z = -armOut;
    p.euler[HumanoidModel::UpperArmR].z = armOut;
}

Pose idle(float ph) {
    Pose p;
    // Each curve completes whole cycles as the phase goes from 0 to 1, so the loop closes without
    // a jump.
    float b = std::sin(2 * kPi * ph);
    // The hips only sink from the bind height, by 0 to 0.016.
    p.hipsOffset.y = -0.008f * (1 + b);
    p.euler[HumanoidModel::Chest].x = 1.5f * b;
    p.euler[HumanoidModel::Head].x = 2.5f * std::sin(2 * kPi * ph + 1.0f);
    p.euler[HumanoidModel::Head].y = 6.0f * std::sin(2 * kPi * ph * 1.0f + 2.0f);
    limbs(p, 0, 0, 2, 2, 3 * b, 3 * b, 12 + 2 * b, 12 + 2 * b, 7 + 2 * b);
    return p;
}

Pose walk(float ph) {
    Pose p;
    float s = std::sin(2 * kPi * ph), c = std::cos(2 * kPi * ph);
    // The doubled frequency gives two bounces per cycle, one for each step, between -0.015 and
    // +0.015.
    p.hipsOffset.y = 0.03f * (0.5f - 0.5f * std::cos(4 * kPi * ph)) - 0.015f;
    p.euler[HumanoidModel::Hips].y = 6 * s;
    // The chest inherits the hips' yaw, so 6s - 9s leaves it turned by -3s against the hips. The
    // head's 3s then cancels nearly all of that and keeps the face forward.
    p.euler[HumanoidModel::Chest].y = -9 * s;
    p.euler[HumanoidModel::Chest].x = 4;
    p.euler[HumanoidModel::Head].y = 3 * s;
    // A knee bends while its leg swings forward. At phase 0 the cosine is 1, so the left knee is
    // at 48 degrees and the right one stays at 6.
    float kneeL = 6 + 42 * std::max(0.0f, c), kneeR = 6 + 42 * std::max(0.0f, -c);
    // Each arm swings against the leg on its own side, and its elbow bends from 18 up to 26
    // degrees as the arm comes forward.
    limbs(p, 28 * s, -28 * s, kneeL, kneeR, -24 * s, 24 * s, 18 + 8 * std::max(0.0f, -s), 18 + 8 * std::max(0.0f, s), 6);
    return p;
}

Pose run(float ph) {
    Pose p;
    float s = std::sin(2 * kPi * ph), c = std::cos(2 * kPi * ph);
    p.hipsOffset.y = 0.06f * std::fabs(std::sin(2 * kPi * ph)) - 0.05f;
    p.euler[HumanoidModel::Hips].y = 9 * s;
    p.euler[HumanoidModel::Chest].y = -14 * s;
    p.euler[HumanoidModel::Chest].x = 13;
    // The head inherits the chest's lean of 13 degrees, so -8 leaves it tilted by 5.
    p.euler[HumanoidModel::Head].x = -8;
    float kneeL = 18 + 85 * std::max(0.0f, c), kneeR = 18 + 85 * std::max(0.0f, -c);
    limbs(p, 46 * s, -46 * s, kneeL, kneeR, -55 * s, 55 * s, 80, 80, 9);
    return p;
}

}  // namespace

int HumanoidModel::parent(int bone) { return bone >= 0 && bone < BoneCount ? kParents[bone] : -1; }

Vec3 HumanoidModel::joint(int bone) { return bone >= 0 && bone < BoneCount ? kJoints[bone] : Vec3(0); }

const std::vector<AnimationBundle::Clip>& HumanoidModel::clips() {
    // The order matters: pose() chooses the motion by index, and any valid index above 1 gets
    // run().
    static const std::vector<AnimationBundle::Clip> list = {
        {"idle", 60, 30.0f, true, 0},
        {"walk", 30, 30.0f, true, 0},
        {"run", 20, 30.0f, true, 0},
    };
    return list;
}

void HumanoidModel::pose(size_t clip, float t, std::vector<Mat4>& out) {
    // Identity matrices leave the mesh in its bind pose, which is what an unknown clip index
    // yields.
    out.assign(BoneCount, Mat4(1.0f));
    if (clip >= clips().size()) return;
    const auto& c = clips()[clip];
    float length = c.length();
    float ph = 0;
    if (length > 0 && std::isfinite(t)) {
        // Subtracting the floor also wraps negative times: a ratio of 1.25 gives 0.25, and -0.25
        // gives 0.75. A time that is not finite keeps phase 0.
        ph = c.loop ? t / length - std::floor(t / length) : std::clamp(t / length, 0.0f, 1.0f);
    }
    Pose p = clip == 0 ? idle(ph) : clip == 1 ? walk(ph) : run(ph);
    Mat4 global[BoneCount];
    for (int b = 0; b < BoneCount; ++b) {
        const Vec3& e = p.euler[b];
        Mat4 local;
        if (kParents[b] < 0) {
            // Only the root takes hipsOffset; the other bones inherit it through the chain.
            local = glm::translate(Mat4(1.0f), kJoints[b] + p.hipsOffset) * rotation(e.x, e.y, e.z);
            global[b] = local;
        } else {
            local = glm::translate(Mat4(1.0f), kJoints[b] - kJoints[kParents[b]]) * rotation(e.x, e.y, e.z);
            global[b] = global[kParents[b]] * local;
        }
        // Bind frames have no rotation, so the inverse bind is just a shift by minus the joint.
        // With all angles and the offset at zero the product is the identity.
        out[static_cast<size_t>(b)] = global[b] * glm::translate(Mat4(1.0f), -kJoints[b]);
    }
}

MeshData HumanoidModel::mesh(int lod) {
    MeshData m;
    const Vec4 body(1, 1, 1, 1);
    const Vec4 dark(0.06f, 0.07f, 0.09f, 0.0f);   // eyes: not tinted
    const Vec4 light(1.0f, 1.0f, 1.0f, 0.35f);    // hands and face plate: a paler tint
    auto f = [](int b) { return static_cast<float>(b); };
    const bool detailed = lod <= 0;
    const int torsoSides = detailed ? 8 : 5, limbSides = detailed ? 6 : 4;
    // Pelvis and torso.
    m.addPrism(Vec3(0, 0.80f, 0), Vec3(0, 1.0f, 0), 0.16f, 0.18f, torsoSides, f(Hips), body, 0.5f, detailed);
    // A twist of half a side turns a flat face, rather than an edge, towards +z, the way the
    // figure looks.
    m.addPrism(Vec3(0, 0.98f, 0), Vec3(0, 1.40f, 0), 0.18f, 0.23f, torsoSides, f(Chest), body, 0.5f, detailed);
    m.addPrism(Vec3(0, 1.40f, 0), Vec3(0, 1.46f, 0), 0.23f, 0.12f, torsoSides, f(Chest), body, 0.5f);
    // Head with a face.
    if (detailed) m.addPrism(Vec3(0, 1.43f, 0), Vec3(0, 1.52f, 0), 0.07f, 0.07f, 6, f(Head), body);
    m.addBall(Vec3(0, 1.66f, 0), Vec3(0.2f, 0.21f, 0.2f), detailed ? 10 : 7, detailed ? 7 : 5, f(Head), body, true);
    if (detailed) {
        m.addBall(Vec3(0, 1.64f, 0.11f), Vec3(0.13f, 0.1f, 0.1f), 8, 5, f(Head), light, true);
        // The eyes are centred at z 0.19, while the face plate's surface there is at about 0.18,
        // so they stand out from it.
        m.addBall(Vec3(-0.065f, 1.69f, 0.19f), Vec3(0.028f, 0.036f, 0.02f), 6, 4, f(Head), dark, true);
        m.addBall(Vec3(0.065f, 1.69f, 0.19f), Vec3(0.028f, 0.036f, 0.02f), 6, 4, f(Head), dark, true);
    }
    // Arms and hands.
    for (int side = 0; side < 2; ++side) {
        int upper = side == 0 ? UpperArmL : UpperArmR, lower = side == 0 ? LowerArmL : LowerArmR;
        float sx = side == 0 ? -1.0f : 1.0f;
        if (detailed) m.addBall(kJoints[upper], Vec3(0.08f), 6, 4, f(upper), body, true);
        m.addPrism(kJoints[upper], kJoints[lower], 0.07f, 0.06f, limbSides, f(upper), body, 0, detailed);
        // The wrist is no bone of its own: the hand is bound to the lower arm and moves rigidly
        // with it.
        Vec3 wrist(sx * 0.30f, 0.87f, 0);
        m.addPrism(kJoints[lower], wrist, 0.06f, 0.05f, limbSides, f(lower), body, 0, detailed);
        if (detailed) m.addBall(wrist + Vec3(0, -0.02f, 0), Vec3(0.065f), 6, 4, f(lower), light, true);
    }
    // Legs and feet.
    for (int side = 0; side < 2; ++side) {
        int upper = side == 0 ? UpperLegL : UpperLegR, lower = side == 0 ? LowerLegL : LowerLegR;
        float x = side == 0 ? -0.1f : 0.1f;
        m.addPrism(kJoints[upper], kJoints[lower], 0.095f, 0.08f, limbSides, f(upper), body, 0, detailed);
        m.addPrism(kJoints[lower], Vec3(x, 0.09f, 0), 0.08f, 0.065f, limbSides, f(lower), body, 0, detailed);
        // The foot follows the lower leg. Its top at 0.1 encloses the shin's end at 0.09, which
        // has no cap in the coarse mesh.
        m.addBox(Vec3(x - 0.065f, 0.0f, -0.06f), Vec3(x + 0.065f, 0.1f, 0.16f), f(lower), body);
    }
    return m;
}

bool HumanoidModel::bake(AnimationBundle& out, std::string& error) {
    // Work goes into a local bundle that is moved out only after validation, so a failure leaves
    // the caller's bundle untouched.
    AnimationBundle b;
    if (!b.prepare(BoneCount, clips(), kTextureWidth, error)) return false;
    std::vector<Mat4> bones;
    for (size_t c = 0; c < b.clips.size(); ++c) {
        const auto& clip = b.clips[c];
        for (uint32_t f = 0; f < clip.frameCount; ++f) {
            // Frame f is sampled at f / fps, so frame 15 at 30 fps is the pose at 0.5 s. A loop's
            // last frame stops one step short of repeating the first.
            pose(c, static_cast<float>(f) / clip.fps, bones);
            for (uint32_t bone = 0; bone < BoneCount; ++bone) b.setBoneMatrix(c, f, bone, bones[bone]);
        }
    }
    if (!b.validate(error)) return false;
    out = std::move(b);
    return true;
}

}  // namespace engine::gfx
