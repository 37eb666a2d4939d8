/*
 * Checks how a scene's UI elements become one batch of vertices and draw commands. Each test
 * creates canvases and elements through the fixture's helpers, runs the UI renderer over the scene
 * for a 1280 by 720 screen and reads back vertex positions, packed colours and the list of placed
 * texts. Each image or glyph quad takes four vertices, appended in drawing order, so a position in
 * the vertex list also tells what lies on top. The batch belongs to the renderer and is filled
 * anew by each build.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/gfx/UiBatch.h"
#include "engine/gfx/UiRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/EngineFixture.h"

using namespace engine::core;
using engine::gfx::UiBatch;
using engine::gfx::UiRenderer;
using engine::gfx::UiVertex;

namespace {

// Starts inside out, so the first vertex sets all four sides; over an empty range it stays that
// way, with x0 greater than x1.
struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

Box boxOf(const std::vector<UiVertex>& v, size_t first, size_t count) {
    Box b;
    for (size_t i = first; i < first + count; ++i) {
        b.x0 = std::min(b.x0, v[i].x);
        b.y0 = std::min(b.y0, v[i].y);
        b.x1 = std::max(b.x1, v[i].x);
        b.y1 = std::max(b.y1, v[i].y);
    }
    return b;
}

class UiTest : public testsupport::EngineTest {
protected:
    // The base fixture goes first because the helpers create their objects in its scene. A
    // successful prepare is not taken as proof that a font was loaded: the glyph test asks for
    // that separately.
    void SetUp() override {
        EngineTest::SetUp();
        std::string error;
        ASSERT_TRUE(ui.prepare(engine::gfx::FontCache::kDefaultFont, error)) << error;
    }
    GameObject& canvas(int order) {
        GameObject& c = scene().createObject("Canvas");
        c.addComponent<engine::ui::Canvas>().sortingOrder = order;
        return c;
    }
    // The position is set after parenting and in world space, so a child given its parent's
    // coordinates lies right on top of it. A null parent makes a root element outside any canvas.
    GameObject& element(GameObject* parent, Vec2 pos, Vec2 size, const char* name = "Element") {
        GameObject& e = scene().createObject(name, parent ? &parent->transform() : nullptr);
        e.addComponent<engine::ui::RectTransform>().setSize(size);
        e.transform().setPosition(Vec3(pos, 0));
        return e;
    }
    engine::ui::Image& image(GameObject& e, const char* sprite, Color c = Color{1, 1, 1, 1}) {
        auto& i = e.addComponent<engine::ui::Image>();
        i.sprite = sprite;
        i.color = c;
        return i;
    }
    // The result refers to the renderer's own batch, so the next build changes what an earlier
    // reference shows. Copy out the values to be compared before building again.
    const UiBatch& build() {
        ui.build(scene(), 1280, 720);
        return ui.batch();
    }
    UiRenderer ui;
};

}  // namespace

TEST_F(UiTest, AnImageCoversItsRectangleInItsColour) {
    GameObject& c = canvas(0);
    image(element(&c, {200, 100}, {80, 60}), "badge", Color{1, 0, 0, 1});
    const UiBatch& b = build();
    ASSERT_EQ(b.vertices().size(), 4u);
    // The element is centred on its position: 200 plus or minus 40 across, 100 plus or minus 30
    // up.
    Box box = boxOf(b.vertices(), 0, 4);
    EXPECT_FLOAT_EQ(box.x0, 160);
    EXPECT_FLOAT_EQ(box.x1, 240);
    EXPECT_FLOAT_EQ(box.y0, 70);
    EXPECT_FLOAT_EQ(box.y1, 130);
    EXPECT_EQ(b.vertices()[0].rgba, UiBatch::pack(Vec4(1, 0, 0, 1)));
    ASSERT_EQ(b.commands().size(), 1u);
    EXPECT_EQ(b.commands()[0].texture, 0u);
}

TEST_F(UiTest, APressedButtonSinksAndDarkens) {
    GameObject& c = canvas(0);
    GameObject& e = element(&c, {200, 100}, {100, 100});
    image(e, "button");
    auto& button = e.addComponent<engine::ui::Button>();
    const UiBatch& up = build();
    // Box and colour are copied now, because up and down below refer to the same batch.
    Box normal = boxOf(up.vertices(), 0, up.vertices().size());
    uint32_t normalColor = up.vertices()[0].rgba;
    button.setPressed(true);
    const UiBatch& down = build();
    Box pressed = boxOf(down.vertices(), 0, down.vertices().size());
    EXPECT_LT(pressed.x1 - pressed.x0, normal.x1 - normal.x0);
    // The button shrinks about its centre, so the middle stays at x = 200 while the width drops.
    EXPECT_FLOAT_EQ((pressed.x0 + pressed.x1) * 0.5f, 200);
    // Compares one colour channel, the low byte of the packed value.
    EXPECT_LT(down.vertices()[0].rgba & 0xFF, normalColor & 0xFF);
}

TEST_F(UiTest, RotationTurnsTheQuadAroundItsPivot) {
    GameObject& c = canvas(0);
    GameObject& e = element(&c, {400, 300}, {100, 20});
    // With the pivot in the middle of the bottom edge, the unrotated quad covers x 350 to 450 and
    // y 300 to 320. A quarter turn takes an offset (dx, dy) to (-dy, dx), which gives the box
    // expected below.
    e.getComponent<engine::ui::RectTransform>()->pivot = Vec2(0.5f, 0.0f);
    image(e, "arrow");
    e.transform().setRotation(math::euler(0, 0, 90));
    Box box = boxOf(build().vertices(), 0, 4);
    // 100 wide, 20 tall, standing on its pivot: turned a quarter it reaches 20 to the left.
    EXPECT_NEAR(box.x0, 380, 1e-3f);
    EXPECT_NEAR(box.x1, 400, 1e-3f);
    EXPECT_NEAR(box.y0, 250, 1e-3f);
    EXPECT_NEAR(box.y1, 350, 1e-3f);
}

TEST_F(UiTest, CanvasesDrawBySortingOrderAndLooseElementsBeneathThem) {
    // The canvas with the higher order is created first, so drawing in creation order would fail
    // the colour checks.
    GameObject& top = canvas(5);
    GameObject& bottom = canvas(1);
    image(element(&top, {10, 10}, {10, 10}), "white", Color{1, 0, 0, 1});
    image(element(&bottom, {10, 10}, {10, 10}), "white", Color{0, 1, 0, 1});
    image(element(nullptr, {10, 10}, {10, 10}), "white", Color{0, 0, 1, 1});
    GameObject& hidden = element(&top, {10, 10}, {10, 10});
    image(hidden, "white");
    hidden.setActive(false);
    const UiBatch& b = build();
    // Three visible images of four vertices each; the inactive one adds none.
    ASSERT_EQ(b.vertices().size(), 12u);
    EXPECT_EQ(b.vertices()[0].rgba, UiBatch::pack(Vec4(0, 0, 1, 1)));
    EXPECT_EQ(b.vertices()[4].rgba, UiBatch::pack(Vec4(0, 1, 0, 1)));
    EXPECT_EQ(b.vertices()[8].rgba, UiBatch::pack(Vec4(1, 0, 0, 1)));
}

TEST_F(UiTest, PanelsNineSliceAndUnknownSpritesAreReportedOnce) {
    GameObject& c = canvas(0);
    image(element(&c, {300, 300}, {400, 120}), "panel");
    image(element(&c, {100, 100}, {50, 50}), "no-such-sprite");
    // Builds twice so that the count of 1 below shows the warning is not repeated every frame.
    build();
    const UiBatch& b = build();
    // The panel becomes nine quads and the unknown sprite one plain quad: 40 vertices.
    ASSERT_EQ(b.vertices().size(), (9u + 1u) * 4u);
    // Corners keep the sprite's border instead of stretching.
    Box corner = boxOf(b.vertices(), 0, 4);
    EXPECT_FLOAT_EQ(corner.x1 - corner.x0, static_cast<float>(ui.sprites().find("panel").border));
    EXPECT_EQ(Debug::count("No sprite named \"no-such-sprite\" (on \"Element\"); drawing a plain rectangle"), 1);
}

TEST_F(UiTest, TextsBecomeGlyphQuadsInsideTheirRectangle) {
    if (!ui.fonts().loaded()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    GameObject& c = canvas(0);
    GameObject& e = element(&c, {640, 360}, {400, 80});
    auto& t = e.addComponent<engine::ui::Text>();
    t.text = "00:59";
    t.color = Color{1, 1, 1, 1};
    t.fontSize = 48;
    const UiBatch& b = build();
    // Five glyphs, each over an outline of four offset copies, and the text's placement.
    ASSERT_EQ(b.vertices().size(), 25u * 4u);
    // The rectangle reaches from 440 to 840 across and from 320 to 400 up, and the outline copies
    // have to fit in it as well as the glyphs.
    Box all = boxOf(b.vertices(), 0, b.vertices().size());
    EXPECT_GT(all.x0, 440);
    EXPECT_LT(all.x1, 840);
    EXPECT_GT(all.y0, 320);
    EXPECT_LT(all.y1, 400);
    EXPECT_NEAR((all.x0 + all.x1) * 0.5f, 640, 6);
    ASSERT_EQ(ui.texts().size(), 1u);
    EXPECT_NEAR(ui.texts()[0].min.x, all.x0, 8);
    EXPECT_NEAR(ui.texts()[0].max.y, all.y1, 8);
    // Light text gets a dark outline, dark text a light one; the text itself stays on top.
    auto outlineColour = [&] { return build().vertices().front().rgba; };
    // The first vertex belongs to an outline copy and the last to the text itself, since outlines
    // are added first and so lie beneath.
    EXPECT_EQ(outlineColour() & 0xffu, UiBatch::pack(Vec4(0.03f, 0.035f, 0.06f, 1)) & 0xffu);
    EXPECT_EQ(b.vertices().back().rgba, UiBatch::pack(Vec4(1, 1, 1, 1)));
    t.color = Color{0.1f, 0.1f, 0.1f, 1};
    EXPECT_GT(outlineColour() & 0xffu, 200u);
    // A disabled text leaves neither glyphs nor outline behind.
    t.setEnabled(false);
    EXPECT_TRUE(build().vertices().empty());
}

TEST_F(UiTest, ATextUnderALaterPanelIsCoveredButNotByTheBadgeBeneathIt) {
    GameObject& c = canvas(0);
    // The badge is created before the count and at the same place, so it is drawn beneath the
    // digits. It overlaps them fully, yet must not mark them as covered.
    GameObject& label = element(&c, Vec2(300, 300), Vec2(120, 60), "Label");
    image(element(&label, Vec2(300, 300), Vec2(120, 60), "Badge"), "badge");
    auto& t = element(&label, Vec2(300, 300), Vec2(120, 60), "Count").addComponent<engine::ui::Text>();
    t.text = "12";
    t.fontSize = 32;
    // The second text stands 600 units to the right, clear of the first label, and has no image of
    // its own.
    GameObject& other = element(&c, Vec2(900, 300), Vec2(120, 60), "Other");
    auto& u = other.addComponent<engine::ui::Text>();
    u.text = "34";
    u.fontSize = 32;
    build();
    ASSERT_EQ(ui.texts().size(), 2u);
    EXPECT_FALSE(ui.texts()[0].covered);
    EXPECT_FALSE(ui.texts()[1].covered);
    // A dimming overlay drawn after both: both covered. A faint one (alpha under 0.25) is not.
    auto& overlay = image(element(&c, Vec2(640, 360), Vec2(1280, 720), "Overlay"), "white", Color{0, 0, 0, 0.6f});
    // The overlay spans the full 1280 by 720 screen and, created last under the canvas, is drawn
    // last. The flags in texts() change only with a new build.
    build();
    EXPECT_TRUE(ui.texts()[0].covered);
    EXPECT_TRUE(ui.texts()[1].covered);
    // Only the alpha changes, so position and drawing order cannot be what clears the flag.
    overlay.color = Color{0, 0, 0, 0.1f};
    build();
    EXPECT_FALSE(ui.texts()[0].covered);
}
