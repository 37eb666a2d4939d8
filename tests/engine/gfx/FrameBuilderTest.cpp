/*
 * Checks how a scene's renderers, animators and particles turn into the lists of a RenderFrame,
 * with no graphics context set up. The fixture bakes the humanoid clips, places a camera and
 * offers helpers for characters and boxes. The scene tests arrange objects, call build() and read
 * the result: characters by level of detail, opaque instances by mesh kind, and transparent ones,
 * shadows and particles in lists of their own. One test needs no scene and feeds clip times
 * straight to the sampler.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/gfx/FrameBuilder.h"
#include "engine/gfx/HumanoidModel.h"
#include "engine/render/Animator.h"
#include "engine/render/AnimatorSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "tests/support/EngineFixture.h"

using namespace engine::core;
using namespace engine::render;
using engine::gfx::FrameBuilder;
using engine::gfx::RenderFrame;

namespace {

class FrameBuilderTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Screen::setResolution(1280, 720);
        std::string error;
        ASSERT_TRUE(engine::gfx::HumanoidModel::bake(bundle, error)) << error;
        builder.setBundle(&bundle);
        // Keeps the results independent of visibility flags, which no test here sets.
        builder.settings.useVisibilityFlags = false;
        GameObject& cam = scene().createObject("Main Camera");
        cam.setTag(Camera::kMainCameraTag);
        cam.transform().setPosition(Vec3(0, 12, -30));
        // The direction from the camera's position to the origin, so the camera looks along +z and
        // down; smaller z is nearer to it, and anything well below z = -30 is behind it.
        cam.transform().setRotation(math::lookRotation(Vec3(0, -12, 30)));
        camera = &cam.addComponent<Camera>();
        camera->setClipPlanes(0.3f, 400);
        group = &material("Group", Color{0.1f, 0.45f, 1.0f, 1.0f});
    }
    Material& material(const std::string& name, Color c, const char* shader = "Standard") {
        auto& m = scene().addAsset(std::make_unique<Material>(name, shader));
        m.setColor(c);
        return m;
    }
    // Every character gets the same group material, so members of a crowd differ by position alone
    // unless a test changes one.
    GameObject& character(Vec3 at) {
        GameObject& go = scene().createObject("Character");
        go.transform().setPosition(at);
        go.addComponent<SkinnedMeshRenderer>().setSharedMaterial(Ref<Material>(group));
        go.addComponent<Animator>();
        return go;
    }
    MeshRenderer& box(Vec3 at, Bounds local, Material& m) {
        GameObject& go = scene().createObject("Box");
        go.transform().setPosition(at);
        auto& r = go.addComponent<MeshRenderer>();
        r.setMesh(MeshKind::Box);
        r.setLocalBounds(local);
        r.setSharedMaterial(Ref<Material>(&m));
        return r;
    }
    // Starts from a fresh frame each time, so two builds can be compared without the first one's
    // lists leaking into the second.
    RenderFrame build(bool instanced = true) {
        RenderFrame f;
        builder.build(*camera, instanced, f);
        return f;
    }
    // Counts every instance in the box bucket, which includes the sidewalks that the builder adds,
    // not just the objects made by box().
    static size_t boxes(const RenderFrame& f) { return f.opaque[static_cast<size_t>(MeshKind::Box)].size(); }

    // Declared before the builder, which is given its address, so that it is destroyed after it.
    AnimationBundle bundle;
    FrameBuilder builder;
    Camera* camera = nullptr;
    Material* group = nullptr;
};

}  // namespace

TEST_F(FrameBuilderTest, InstancedDrawCallsStayFlatWhileOneCallEachGrowsWithTheCrowd) {
    // Negative means that there is no smaller crowd to compare with yet.
    int previousInstanced = -1;
    int made = 0;
    for (int crowd : {1, 10, 100}) {
        // The counter lives outside the outer loop, so each round only tops up the crowd already
        // there. Rows of ten run from x = -5 to 4, and the hundredth character stands at z = 9.
        for (; made < crowd; ++made) character(Vec3(static_cast<float>(made % 10) - 5.0f, 0, static_cast<float>(made / 10)));
        RenderFrame on = build(true), off = build(false);
        ASSERT_EQ(on.characterCount(), static_cast<size_t>(crowd));
        if (previousInstanced >= 0) {
            EXPECT_EQ(on.drawCalls(), previousInstanced) << crowd << " characters";
        }
        previousInstanced = on.drawCalls();
        // Off: one call per character on top of the same shadow call.
        EXPECT_EQ(off.drawCalls(), on.drawCalls() - (on.characters[0].empty() ? 0 : 1) - (on.characters[1].empty() ? 0 : 1) + crowd);
    }
}

TEST_F(FrameBuilderTest, FarCharactersUseTheSimpleMeshAndEveryOneCastsAShadow) {
    // About 16 units from the camera at (0, 12, -30), while the next one is about 180 away, so the
    // two fall on different sides of the switch between meshes.
    character(Vec3(0, 0, -20));
    character(Vec3(0, 0, 150));
    RenderFrame f = build();
    ASSERT_EQ(f.characters[0].size(), 1u);
    ASSERT_EQ(f.characters[1].size(), 1u);
    // The fourth column of a model matrix is its translation, so this is the world z and shows
    // that the far character is the one in the simple list.
    EXPECT_FLOAT_EQ(f.characters[1][0].model[3].z, 150.0f);
    EXPECT_EQ(f.shadows.size(), 2u);
    // A shadow keeps its ground position in x and y, so its y is the character's world z.
    EXPECT_FLOAT_EQ(f.shadows[1].y, 150.0f);
}

TEST_F(FrameBuilderTest, TransparentBuildingsDrawFarToNearAndOpaqueOnesInTheirBucket) {
    // It has the transparent shader but an alpha of 1, so this shows that the builder goes by the
    // actual opacity and not by the shader alone.
    Material& solid = material("Building", Color{1, 1, 1, 1}, Material::kTransparentShader);
    Material& faded = material("Faded", Color{1, 1, 1, 0.1f}, Material::kTransparentShader);
    Bounds b(Vec3(0, 9, 0), Vec3(18, 18, 18));
    // Created at z = 40, 10 and 80, which is sorted in neither direction, so keeping the creation
    // order would fail; far to near is 80, 40, 10.
    box(Vec3(-30, 0, 40), b, faded);
    box(Vec3(0, 0, 10), b, faded);
    box(Vec3(30, 0, 80), b, faded);
    box(Vec3(0, 0, 60), b, solid);
    RenderFrame f = build();
    ASSERT_EQ(f.transparent.size(), 3u);
    EXPECT_GT(f.transparent[0].distance, f.transparent[1].distance);
    EXPECT_GT(f.transparent[1].distance, f.transparent[2].distance);
    EXPECT_FLOAT_EQ(f.transparent[2].instance.color.a, 0.1f);
    // The solid building plus the sidewalks of all four.
    EXPECT_EQ(boxes(f), 5u);
}

TEST_F(FrameBuilderTest, MeshesFillTheirBoundsAndOnlyGroundedBuildingsGetSidewalks) {
    Material& white = material("Building", Color{1, 1, 1, 1});
    box(Vec3(5, 0, 0), Bounds(Vec3(0, 9, 0), Vec3(18, 18, 18)), white);
    box(Vec3(-8, 0, 0), Bounds(Vec3(0, 0.5f, 0), Vec3(1, 1, 1)), white);      // a crate: too small
    box(Vec3(-20, 5, 0), Bounds(Vec3(0, 9, 0), Vec3(18, 18, 18)), white);     // floating
    RenderFrame f = build();
    const auto& list = f.opaque[static_cast<size_t>(MeshKind::Box)];
    // Four entries: the first building, its sidewalk, the crate and the floating building, the
    // last two without a sidewalk.
    ASSERT_EQ(list.size(), 4u);
    // A corner of the unit box must land on the corner of the bounds: x = 5 + 9 = 14, y = 9 + 9 =
    // 18 and z = 0 + 9 = 9.
    Vec3 corner = Vec3(list[0].model * Vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_NEAR(corner.x, 14.0f, 1e-4f);
    EXPECT_NEAR(corner.y, 18.0f, 1e-4f);
    EXPECT_NEAR(corner.z, 9.0f, 1e-4f);
    const auto& kerb = list[1];
    // The length of the first column is the scale along x: the building's 18 plus one sidewalk
    // width on either side.
    EXPECT_NEAR(glm::length(Vec3(kerb.model[0])), 18.0f + 2 * builder.settings.sidewalkWidth, 1e-3f);
    // Centred at half its own height, so that its underside lies on the ground at y = 0.
    EXPECT_NEAR(kerb.model[3].y, builder.settings.sidewalkHeight * 0.5f, 1e-4f);
    EXPECT_EQ(kerb.color, builder.settings.sidewalkColor);
    // Paving, with the paved width for the building's shade on it; a material without a
    // surface property is plain.
    EXPECT_EQ(kerb.surface, Vec4(static_cast<float>(engine::gfx::SurfaceKind::Sidewalk), builder.settings.sidewalkWidth, 0, 0));
    EXPECT_EQ(list[0].surface, Vec4(0));
}

TEST_F(FrameBuilderTest, TheSurfacePropertyTravelsWithTheMaterialIncludingAFadedCopy) {
    Material& facade = material("Building", Color{1, 1, 1, 1}, Material::kTransparentShader);
    // The surface is stored as a colour property, and its four components arrive in the instance
    // unchanged as a Vec4.
    facade.setColor("_Surface", Color{1, 2, 0, 0});
    MeshRenderer& near = box(Vec3(0, 0, 10), Bounds(Vec3(0, 9, 0), Vec3(18, 18, 18)), facade);
    box(Vec3(0, 0, 60), Bounds(Vec3(0, 9, 0), Vec3(18, 18, 18)), facade);
    // Asking for material() instead of the shared one detaches this renderer, so the fade leaves
    // the building at z = 60 opaque. The copy has to bring the surface property along.
    near.material().setColor(Color{1, 1, 1, 0.1f});  // the see-through's private copy
    RenderFrame f = build();
    ASSERT_EQ(f.transparent.size(), 1u);
    EXPECT_EQ(f.transparent[0].instance.surface, Vec4(1, 2, 0, 0));
    int facades = 0;
    for (const auto& m : f.opaque[static_cast<size_t>(MeshKind::Box)]) facades += m.surface == Vec4(1, 2, 0, 0) ? 1 : 0;
    EXPECT_EQ(facades, 1);  // the solid building; the others are the two sidewalks
}

TEST_F(FrameBuilderTest, LeadersAreDrawnLargerAndHighlightedWithoutAnExtraCall) {
    character(Vec3(-2, 0, 0));
    GameObject& leader = character(Vec3(2, 0, 0));
    leader.getComponent<SkinnedMeshRenderer>()->setCharacter("leader");
    RenderFrame f = build();
    // Which level of detail each one lands in does not matter here, so both lists are merged and
    // the two are told apart by the sign of their x.
    std::vector<engine::gfx::CharacterInstance> all(f.characters[0]);
    all.insert(all.end(), f.characters[1].begin(), f.characters[1].end());
    ASSERT_EQ(all.size(), 2u);
    const auto& follower = all[0].model[3].x < 0 ? all[0] : all[1];
    const auto& lead = all[0].model[3].x < 0 ? all[1] : all[0];
    // The w weight carries the highlight, 0 for a follower and 1 for a leader.
    EXPECT_FLOAT_EQ(follower.weights.w, 0.0f);
    EXPECT_FLOAT_EQ(lead.weights.w, 1.0f);
    // The length of the second column is the scale along the character's height.
    EXPECT_NEAR(glm::length(Vec3(lead.model[1])), builder.settings.leaderScale, 1e-5f);
    EXPECT_NEAR(glm::length(Vec3(follower.model[1])), 1.0f, 1e-5f);
    ASSERT_EQ(f.shadows.size(), 2u);
    // A shadow's z is its size. Taking the larger and the smaller avoids relying on the order of
    // the list, and their ratio must be the leader's scale.
    EXPECT_NEAR(std::max(f.shadows[0].z, f.shadows[1].z), std::min(f.shadows[0].z, f.shadows[1].z) * builder.settings.leaderScale, 1e-5f);
    // The crowd's call (per level of detail in use) and the shadows', leader or not.
    EXPECT_EQ(f.drawCalls(), 1 + (f.characters[0].empty() ? 0 : 1) + (f.characters[1].empty() ? 0 : 1));
}

TEST_F(FrameBuilderTest, HiddenRenderersAreSkippedAndColourIsMaterialTimesTint) {
    Material& node = material("Node", Color{0.6f, 0.6f, 0.6f, 1});
    GameObject& a = scene().createObject("Node");
    auto& marker = a.addComponent<MeshRenderer>();
    marker.setMesh(MeshKind::Marker);
    marker.setSharedMaterial(Ref<Material>(&node));
    marker.setTint(Color{1, 0.5f, 1, 1});
    GameObject& b = scene().createObject("Node");
    auto& hidden = b.addComponent<MeshRenderer>();
    hidden.setMesh(MeshKind::Marker);
    GameObject& c = scene().createObject("Node");
    c.addComponent<MeshRenderer>().setMesh(MeshKind::Marker);
    // Two separate ways to hide: this one disables only the renderer, the next deactivates the
    // whole object.
    hidden.setEnabled(false);
    c.setActive(false);
    RenderFrame f = build();
    const auto& markers = f.opaque[static_cast<size_t>(MeshKind::Marker)];
    ASSERT_EQ(markers.size(), 1u);
    // Material times tint per channel: 0.6 * 0.5 = 0.3 for green, while red keeps 0.6 * 1.
    EXPECT_FLOAT_EQ(markers[0].color.g, 0.3f);
    EXPECT_FLOAT_EQ(markers[0].color.r, 0.6f);
    // Behind the camera nothing is drawn.
    a.transform().setPosition(Vec3(0, 0, -80));
    EXPECT_TRUE(build().opaque[static_cast<size_t>(MeshKind::Marker)].empty());
}

TEST_F(FrameBuilderTest, AnimatorStateTurnsIntoTextureFramesAndCrossFades) {
    GameObject& go = character(Vec3(0, 0, 0));
    auto* anim = go.getComponent<Animator>();
    const auto& run = bundle.clips[static_cast<size_t>(bundle.findClip("run"))];
    const auto& walk = bundle.clips[static_cast<size_t>(bundle.findClip("walk"))];
    anim->setTrigger("walk");
    AnimatorSystem::advance(0.5f, 0.5f);
    anim->setTrigger("run");
    // Kept short on purpose: the cross-fade has to be still under way for the frame to hold both
    // clips.
    AnimatorSystem::advance(0.05f, 0.05f);
    ASSERT_TRUE(anim->isInTransition());
    RenderFrame f = build();
    ASSERT_EQ(f.characterCount(), 1u);
    const auto& c = f.characters[0].empty() ? f.characters[1][0] : f.characters[0][0];
    // The x frame belongs to the incoming clip and z to the outgoing one. Each has to stay within
    // its own clip's range of rows, firstFrame up to but not including firstFrame + frameCount.
    EXPECT_GE(c.frames.x, static_cast<float>(run.firstFrame));
    EXPECT_LT(c.frames.x, static_cast<float>(run.firstFrame + run.frameCount));
    EXPECT_GE(c.frames.z, static_cast<float>(walk.firstFrame));
    EXPECT_LT(c.frames.z, static_cast<float>(walk.firstFrame + walk.frameCount));
    EXPECT_GT(c.weights.z, 0.0f);
    EXPECT_LT(c.weights.z, 1.0f);
    EXPECT_FLOAT_EQ(c.weights.z, anim->blend());
    AnimatorSystem::advance(1.0f, 1.0f);
    RenderFrame after = build();
    const auto& d = after.characters[0].empty() ? after.characters[1][0] : after.characters[0][0];
    EXPECT_FLOAT_EQ(d.weights.z, 1.0f);
    // Once the fade is over, both pairs of frames point to the same clip, so nothing of the old
    // one can show through.
    EXPECT_EQ(d.frames.z, d.frames.x);
}

TEST(FrameBuilderClips, SamplesWrapLoopsAndHoldOneShots) {
    // Thirty frames at 30 per second starting at row 60, so its rows are 60 to 89; the one-shot
    // below has ten frames at 10 per second in rows 5 to 14.
    AnimationBundle::Clip loop{"walk", 30, 30.0f, true, 60};
    AnimationBundle::Clip once{"wave", 10, 10.0f, false, 5};
    struct Case {
        const AnimationBundle::Clip* clip;
        float t;
        float f0, f1, frac;
    };
    // Time times rate gives the frame, whose fraction is the blend: 29.5 / 30 s is frame 29.5, so
    // rows 89 and 60 at 0.5. At 2 s + 3.25 / 30 s the frame is 63.25, which wraps to 3.25 and
    // gives rows 63 and 64 at 0.25. The one-shot at 0.45 s is at frame 4.5, rows 9 and 10. NaN
    // falls back to the first frame.
    const Case cases[] = {
        {&loop, 0.0f, 60, 61, 0},
        {&loop, 1.0f / 60.0f, 60, 61, 0.5f},
        {&loop, 29.5f / 30.0f, 89, 60, 0.5f},      // the last frame blends into the first
        {&loop, 2.0f + 3.25f / 30.0f, 63, 64, 0.25f},   // loops wrap
        {&loop, -1.0f, 60, 61, 0},
        {&loop, std::nanf(""), 60, 61, 0},
        {&once, 0.45f, 9, 10, 0.5f},
        {&once, 5.0f, 14, 14, 0},                  // one-shots hold their last frame
    };
    for (const Case& c : cases) {
        float f0, f1, frac;
        FrameBuilder::sampleClip(*c.clip, c.t, f0, f1, frac);
        EXPECT_FLOAT_EQ(f0, c.f0) << c.clip->name << " t=" << c.t;
        EXPECT_FLOAT_EQ(f1, c.f1) << c.clip->name << " t=" << c.t;
        EXPECT_NEAR(frac, c.frac, 1e-4f) << c.clip->name << " t=" << c.t;
    }
}

TEST_F(FrameBuilderTest, ARowReusedByAnotherRendererIsDrawnAsTheNewOne) {
    GameObject& go = character(Vec3(0, 0, 0));
    // This first build lets the builder see the character, so anything it keeps from one frame to
    // the next is out of date when the crate appears.
    ASSERT_EQ(build().characterCount(), 1u);
    // Removed at once rather than at the end of a frame, so that its place is free before the
    // crate is created.
    scene().destroyImmediate(go);
    GameObject& crate = scene().createObject("Crate");
    crate.addComponent<MeshRenderer>().setMesh(MeshKind::Sphere);
    RenderFrame f = build();
    EXPECT_EQ(f.characterCount(), 0u);
    EXPECT_EQ(f.opaque[static_cast<size_t>(MeshKind::Sphere)].size(), 1u);
}

TEST_F(FrameBuilderTest, LiveParticlesBecomeFadingBillboards) {
    GameObject& go = scene().createObject("Burst");
    auto& ps = go.addComponent<ParticleSystem>();
    ps.main().startColor = Color{1, 0.5f, 0, 1};
    ps.main().burstCount = 12;
    ps.main().startLifetime = 1.0f;
    ps.play();
    ps.simulate(0.0f);
    // Half of the one-second lifetime: the particles are still alive but partly faded, which is
    // why alpha must lie strictly between 0 and 1.
    ps.simulate(0.5f);
    ASSERT_GT(ps.particleCount(), 0u);
    RenderFrame f = build();
    ASSERT_EQ(f.particles.size(), ps.particleCount());
    for (const auto& p : f.particles) {
        EXPECT_LT(p.color.a, 1.0f);
        EXPECT_GT(p.color.a, 0.0f);
        // The fade works on alpha alone; green stays at the start colour's value.
        EXPECT_FLOAT_EQ(p.color.g, 0.5f);
    }
}
