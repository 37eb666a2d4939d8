// Draws small scenes through the whole OpenGL path in an offscreen EGL context (skipped when
// the machine has none) and reads the pixels back.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/gfx/GfxSystem.h"
#include "engine/gfx/HumanoidModel.h"
#include "engine/gfx/RenderTarget.h"
#include "engine/platform/OffscreenContext.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/InstancingSettings.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/EngineFixture.h"

using namespace engine::core;
using namespace engine::render;

namespace {

constexpr int kW = 320, kH = 240;

class GlRenderTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::string error;
        context = engine::platform::OffscreenContext::createEgl(error);
        // A skip here leaves out the test body, yet TearDown still runs, with gfx never created.
        if (!context) GTEST_SKIP() << "no offscreen OpenGL here: " << error;
        ASSERT_TRUE(target.create(kW, kH, 0));
        Screen::setResolution(kW, kH);
        auto bundle = std::make_shared<AnimationBundle>();
        ASSERT_TRUE(engine::gfx::HumanoidModel::bake(*bundle, error)) << error;
        InstancingSettings::setBundle(bundle);
        gfx = std::make_unique<engine::gfx::GfxSystem>();
        ASSERT_TRUE(gfx->init(error)) << error;
        gfx->setTarget(&target);

        GameObject& cam = scene().createObject("Main Camera");
        cam.setTag(Camera::kMainCameraTag);
        cam.transform().setPosition(Vec3(0, 2.5f, -6));
        // Aimed from the camera to a point one unit above the origin, where the character stands,
        // so that it is near the middle of the picture.
        cam.transform().setRotation(math::lookRotation(Vec3(0, 1.0f, 0) - Vec3(0, 2.5f, -6)));
        camera = &cam.addComponent<Camera>();
        auto& ground = scene().addAsset(std::make_unique<Material>("Ground"));
        ground.setColor(Color{0.78f, 0.8f, 0.83f, 1});
        GameObject& g = scene().createObject("Ground");
        auto& plane = g.addComponent<MeshRenderer>();
        plane.setMesh(MeshKind::Plane);
        plane.setSharedMaterial(Ref<Material>(&ground));
        blue = &scene().addAsset(std::make_unique<Material>("You"));
        blue->setColor(Color{0.1f, 0.45f, 1.0f, 1});
        GameObject& c = scene().createObject("Character");
        c.addComponent<SkinnedMeshRenderer>().setSharedMaterial(Ref<Material>(blue));
        c.addComponent<Animator>();
    }
    void TearDown() override {
        // Null when SetUp skipped or failed early. Otherwise the system is shut down here, while
        // the context it was started under still exists.
        if (gfx) gfx->shutdown();
        gfx.reset();
        EngineTest::TearDown();
    }
    // Renders one frame and reads it back as rows of four bytes per pixel. The size checks matter
    // because at() computes its offsets from kW and kH.
    std::vector<uint8_t> draw() {
        gfx->renderNow();
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        gfx->capture(rgba, w, h);
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
        return rgba;
    }
    // The pixel where a world point lands (screen points count from the bottom-left, the
    // captured rows from the top).
    const uint8_t* at(const std::vector<uint8_t>& rgba, Vec3 world) {
        Vec3 s = camera->worldToScreenPoint(world);
        // Flips the row: a screen y of 0, the bottom line, becomes row 239 of 240. The point must
        // lie inside the view, since the index is not checked against the picture.
        int x = static_cast<int>(s.x), y = kH - 1 - static_cast<int>(s.y);
        return &rgba[(static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4];
    }
    // Compares channels with each other instead of with fixed values, because lighting changes how
    // bright the blue material comes out.
    static bool bluish(const uint8_t* p) { return p[2] > p[0] + 60 && p[2] > p[1] + 20; }

    // Declared first and so destroyed last, after the target and the system that were created
    // while it was in use.
    std::unique_ptr<engine::platform::OffscreenContext> context;
    engine::gfx::RenderTarget target;
    std::unique_ptr<engine::gfx::GfxSystem> gfx;
    Camera* camera = nullptr;
    Material* blue = nullptr;
};

}  // namespace

TEST_F(GlRenderTest, TheCharacterStandsInItsColourOnTheGroundUnderTheSky) {
    auto rgba = draw();
    EXPECT_TRUE(bluish(at(rgba, Vec3(0, 1.2f, 0)))) << "chest";
    EXPECT_TRUE(bluish(at(rgba, Vec3(0.1f, 0.6f, 0)))) << "a leg";
    // A point to the side and in front, clear of the character's body.
    const uint8_t* ground = at(rgba, Vec3(1.5f, 0, -1.5f));
    EXPECT_GT(ground[0], 120);
    EXPECT_LT(std::abs(ground[0] - ground[2]), 60) << "the ground is grey";
    // The middle pixel of the third row from the top.
    const uint8_t* sky = &rgba[(2 * kW + kW / 2) * 4];
    EXPECT_GT(sky[2], sky[0] + 30) << "a blue sky at the top";
    EXPECT_EQ(gfx->stats().scene.characters, 1);
}

TEST_F(GlRenderTest, OneCallEachDrawsTheSamePictureAsOneInstancedCall) {
    // Five more beside the fixture's own character make six.
    for (int i = 1; i < 6; ++i) {
        GameObject& c = scene().createObject("Character");
        c.transform().setPosition(Vec3(static_cast<float>(i % 3) - 1.0f, 0, static_cast<float>(i / 3) * 1.5f));
        c.addComponent<SkinnedMeshRenderer>().setSharedMaterial(Ref<Material>(blue));
        c.addComponent<Animator>();
    }
    InstancingSettings::setEnabled(true);
    auto instanced = draw();
    int instancedCalls = gfx->stats().scene.drawCalls;
    InstancingSettings::setEnabled(false);
    auto single = draw();
    // The one call for the crowd gives way to six single ones, while the other calls of the scene
    // stay as they were.
    EXPECT_EQ(gfx->stats().scene.drawCalls, instancedCalls - 1 + 6);
    size_t differing = 0;
    // Counts colour channels, not pixels, and lets rounding differences of up to 8 steps pass. The
    // picture has 320 * 240 * 4 = 307200 of them, so fewer than 614 may differ by more.
    for (size_t i = 0; i < single.size(); ++i) differing += std::abs(single[i] - instanced[i]) > 8 ? 1 : 0;
    EXPECT_LT(differing, single.size() / 500);
}

TEST_F(GlRenderTest, AFadedBuildingLetsTheCharacterShowThrough) {
    auto& glass = scene().addAsset(std::make_unique<Material>("Building", Material::kTransparentShader));
    glass.setColor(Color{1, 1, 1, 1});
    GameObject& b = scene().createObject("Building");
    // With a depth of 1 the box spans z = -3 to -2, between the camera at z = -6 and the character
    // at the origin.
    b.transform().setPosition(Vec3(0, 0, -2.5f));
    auto& box = b.addComponent<MeshRenderer>();
    box.setMesh(MeshKind::Box);
    box.setLocalBounds(Bounds(Vec3(0, 2, 0), Vec3(4, 4, 1)));
    box.setSharedMaterial(Ref<Material>(&glass));
    // The pixel pointer refers to a temporary picture that lives only until the end of this
    // expression, so it is judged right here and not stored.
    EXPECT_FALSE(bluish(at(draw(), Vec3(0, 1.2f, 0)))) << "an opaque building hides the character";
    // The renderer refers to this shared material, so changing its alpha is enough for the next
    // draw.
    glass.setColor(Color{1, 1, 1, 0.1f});
    auto rgba = draw();
    EXPECT_TRUE(bluish(at(rgba, Vec3(0, 1.2f, 0)))) << "a faded one does not";
    EXPECT_EQ(gfx->stats().scene.transparent, 1);
}

TEST_F(GlRenderTest, UiTextDrawsOverTheScene) {
    if (!gfx->ui().fonts().loaded()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    GameObject& canvas = scene().createObject("Canvas");
    canvas.addComponent<engine::ui::Canvas>();
    GameObject& label = scene().createObject("Label", &canvas.transform());
    label.addComponent<engine::ui::RectTransform>().setSize(Vec2(300, 60));
    // Centred across and 40 pixels below the top edge, which is what the window scanned below,
    // rows 15 to 64 and columns 100 to 219, is placed around.
    label.transform().setPosition(Vec3(kW / 2, kH - 40, 0));
    auto& text = label.addComponent<engine::ui::Text>();
    text.text = "HHHH";
    text.fontSize = 40;
    text.color = Color{1, 0.2f, 0.2f, 1};
    auto rgba = draw();
    // A mid-tone red is drawn lighter in its own hue, inside a dark outline.
    int red = 0, outline = 0;
    for (int y = 15; y < 65; ++y) {
        for (int x = 100; x < 220; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4];
            // The plain text colour would have green and blue at 0.2 * 255 = 51. The limit of 140
            // leaves room for the lighter shade that is drawn and still keeps out the pale ground
            // and the sky.
            red += p[0] > 200 && p[1] < 140 && p[2] < 140 ? 1 : 0;
            outline += p[0] < 30 && p[1] < 30 && p[2] < 40 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 300);
    EXPECT_GT(outline, 150);
    EXPECT_GE(gfx->stats().uiDrawCalls, 1);
}
