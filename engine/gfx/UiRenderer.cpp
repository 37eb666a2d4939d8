/*
 * Turns a scene's UI components into one batch of quads and draws that batch with OpenGL.
 * prepare() fills the atlas with sprites and loads the font, initGl() creates the GL objects, and
 * then each frame runs build() followed by draw(). build() finds the root objects, walks each tree
 * and lets drawElement() append images, pictures and text, while noting text boxes and the
 * pictures that may cover them. Layout can write new glyphs into the atlas, so draw() uploads the
 * changed rows before it issues the commands. Without initGl() the batch is still built, but
 * draw() issues no draw calls.
 */
#include "engine/gfx/UiRenderer.h"

#include "engine/gfx/GlApi.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/gfx/Shaders.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::gfx {

using engine::core::GameObject;
using engine::core::Vec2;
using engine::core::Vec3;
using engine::core::Vec4;

namespace {

Vec4 toVec(const engine::core::Color& c) { return Vec4(c.r, c.g, c.b, c.a); }

struct Placement {
    UiFrame frame;
    float x0, y0, x1, y1;  // the element's rectangle around its pivot, local pixels
};

// Splits the transform into a frame (position, rotated and scaled axes) and a rectangle in
// unscaled local pixels, so callers can change the rectangle without touching the rotation. Only x
// and y of the rotated axes are kept, which flattens a tilt out of the screen plane into a shorter
// axis.
Placement placementOf(const GameObject& go, bool pressed) {
    const auto& t = go.transform();
    Vec3 pos = t.position();
    Vec3 scale = t.lossyScale();
    engine::core::Quat q = t.rotation();
    Vec3 ax = q * Vec3(1, 0, 0), ay = q * Vec3(0, 1, 0);
    // Objects without a RectTransform are drawn as 100 by 100 pixels around their centre.
    Vec2 size(100, 100), pivot(0.5f, 0.5f);
    if (const auto* rt = go.getComponent<engine::ui::RectTransform>()) {
        size = rt->size();
        pivot = rt->pivot;
    }
    Placement p;
    p.frame.origin = Vec2(pos.x, pos.y);
    p.frame.axisX = Vec2(ax.x, ax.y) * scale.x;
    p.frame.axisY = Vec2(ay.x, ay.y) * scale.y;
    // The pivot is the local origin: size 100 with pivot 0.5 runs from -50 to 50, and with pivot 0
    // from 0 to 100.
    p.x0 = -pivot.x * size.x;
    p.y0 = -pivot.y * size.y;
    p.x1 = p.x0 + size.x;
    p.y1 = p.y0 + size.y;
    if (pressed) {
        // A pressed button sinks a little towards its centre.
        float cx = (p.x0 + p.x1) * 0.5f, cy = (p.y0 + p.y1) * 0.5f;
        // Scaling about the centre rather than the pivot keeps the button in place: -50 to 50
        // becomes -47 to 47.
        const float k = 0.94f;
        p.x0 = cx + (p.x0 - cx) * k;
        p.x1 = cx + (p.x1 - cx) * k;
        p.y0 = cy + (p.y0 - cy) * k;
        p.y1 = cy + (p.y1 - cy) * k;
    }
    return p;
}

// Reads the enum value as a cell in rows of three: 5 gives column 2 and row 1. The order of
// TextAlign, HAlign and VAlign must keep matching this arithmetic.
void alignment(engine::ui::TextAlign a, HAlign& h, VAlign& v) {
    int i = static_cast<int>(a);
    h = static_cast<HAlign>(i % 3);
    v = static_cast<VAlign>(i / 3);
}

}  // namespace

// fonts_ is built on atlas_, so atlas_ has to stay declared before it in the class.
UiRenderer::UiRenderer() : atlas_(2048, 2048), fonts_(atlas_) {}

// The ids stay zero until initGl() has run, so these deletes are skipped for a renderer used only
// on the CPU. Otherwise the GL context must still be current here.
UiRenderer::~UiRenderer() {
    if (atlasTexture_) glDeleteTextures(1, &atlasTexture_);
    for (auto& [k, t] : rawTextures_) glDeleteTextures(1, &t.id);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
}

bool UiRenderer::prepare(const std::string& fontPath, std::string& error) {
    if (!sprites_.build(atlas_)) {
        error = "the UI sprites do not fit the atlas";
        return false;
    }
    // The mark goes after the sprites and before any glyph, so resetting to it drops glyphs and
    // keeps the sprites.
    atlas_.setMark();
    std::string fontError;
    // A missing font is not an error: prepare() still succeeds and drawElement() skips text while
    // fonts_.loaded() is false.
    if (!fonts_.load(fontPath, fontError)) {
        engine::core::Debug::logWarning("Texts are not drawn: " + fontError);
    }
    return true;
}

bool UiRenderer::initGl(ShaderDialect dialect, std::string& error) {
    if (!program_.build("ui", shaders::kUiVertex, shaders::kUiFragment, dialect, error)) return false;
    glGenTextures(1, &atlasTexture_);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas_.width(), atlas_.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 atlas_.pixels().data());
    // The whole image has just been uploaded, so draw() only needs to send rows written after this
    // point.
    atlas_.clearDirty();

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The vertex array records the index buffer binding and the attribute layout, so both are set
    // while vao_ is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    // GL_TRUE normalises the four bytes to 0..1, which undoes the scaling in UiBatch::pack().
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, rgba)));
    glBindVertexArray(0);
    // From here on textureFor() may create textures and draw() may issue calls.
    atlasUploaded_ = true;
    return true;
}

// Scanning the scene for roots is cached. A changed scene or object count triggers a new scan at
// once; a change that leaves the count alone, such as a new parent or sortingOrder, is picked up
// within 30 frames.
void UiRenderer::collectRoots(engine::core::Scene& scene) {
    long long frame = engine::core::Time::frameCount();
    // The last condition forces a scan when the frame counter has gone back, as a restarted count
    // would otherwise keep the old lists alive.
    if (&scene == rootsScene_ && scene.objectCount() == rootsObjectCount_ && frame - rootsFrame_ < 30 &&
        frame >= rootsFrame_) {
        return;
    }
    rootsScene_ = &scene;
    rootsObjectCount_ = scene.objectCount();
    rootsFrame_ = frame;
    canvasRoots_.clear();
    looseRoots_.clear();
    std::vector<std::pair<int, GameObject*>> canvases;
    for (const auto& obj : scene.objects()) {
        GameObject& go = *obj;
        // Children are skipped because the walk from their root reaches them.
        if (go.isTemplate() || go.isDestroyed() || go.transform().parent()) continue;
        // A root that is itself a canvas is listed once; canvases below it are drawn as part of
        // its tree, not sorted on their own.
        if (auto* c = go.getComponent<engine::ui::Canvas>()) {
            canvases.push_back({c->sortingOrder, &go});
            continue;
        }
        // Under a plain root each canvas found becomes a tree of its own. The root counts as loose
        // only if it has no canvas but does have something to draw.
        std::vector<engine::ui::Canvas*> nested;
        go.getComponentsInChildren(nested, true);
        for (auto* c : nested) canvases.push_back({c->sortingOrder, &c->gameObject()});
        if (nested.empty() && (go.getComponentInChildren<engine::ui::Image>(true) || go.getComponentInChildren<engine::ui::Text>(true) ||
                               go.getComponentInChildren<engine::ui::RawImage>(true))) {
            looseRoots_.emplace_back(&go);
        }
    }
    // The sort must be stable so that canvases with equal sortingOrder keep their order in the
    // scene's object list.
    std::stable_sort(canvases.begin(), canvases.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [order, go] : canvases) canvasRoots_.emplace_back(go);
}

// Undoes the sRGB curve for each channel, then weights them by how bright they look; the weights
// add up to 1, so white gives 1.
float UiRenderer::relativeLuminance(const Vec4& c) {
    auto lin = [](float v) {
        v = std::clamp(v, 0.0f, 1.0f);
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

// Rebuilds the batch and the text placements from nothing. Loose roots go first so that canvases
// are drawn over them.
void UiRenderer::build(engine::core::Scene& scene, int w, int h) {
    batch_.clear();
    texts_.clear();
    covers_.clear();
    batch_.setTexture(0);
    collectRoots(scene);
    (void)w;
    (void)h;
    for (const auto& r : looseRoots_) {
        if (GameObject* go = r.get()) drawTree(*go);
    }
    for (const auto& r : canvasRoots_) {
        GameObject* go = r.get();
        // The root lists can be several frames old, so an object may have gone since the scan.
        if (!go) continue;
        auto* canvas = go->getComponent<engine::ui::Canvas>();
        // Disabling a canvas hides its whole tree, not just the canvas object.
        if (canvas && !canvas->enabled()) continue;
        drawTree(*go);
    }
    // A text is covered when a picture drawn after it hides a third of its box or more.
    for (const Cover& c : covers_) {
        // textsBefore limits the test to texts drawn earlier than this picture; later ones lie on
        // top of it.
        for (size_t i = 0; i < c.textsBefore; ++i) {
            TextPlacement& t = texts_[i];
            Vec2 lo = glm::max(t.min, c.min), hi = glm::min(t.max, c.max);
            // A 90 by 20 text overlapped by 30 by 20 is exactly a third and counts: 600 * 3 =
            // 1800. The small minimum size stops an empty box from counting as covered with no
            // overlap. Covers are tested one at a time, so their overlaps do not add up.
            Vec2 overlap = glm::max(hi - lo, Vec2(0.0f)), size = glm::max(t.max - t.min, Vec2(1e-3f));
            if (overlap.x * overlap.y * 3.0f >= size.x * size.y) t.covered = true;
        }
    }
}

// walk_ is a shared buffer reused for each tree, so this must not be called again from inside the
// loop.
void UiRenderer::drawTree(GameObject& root) {
    if (!root.activeInHierarchy()) return;
    walk_.clear();
    root.transform().collectActive(walk_);
    // Drawing may not change the hierarchy, so the walk stays valid.
    for (engine::core::Transform* t : walk_) drawElement(t->gameObject());
}

// Adds one object's image, raw picture and text in that order, so text lands on top of a picture
// on the same object.
void UiRenderer::drawElement(GameObject& go) {
    const auto* button = go.getComponent<engine::ui::Button>();
    bool pressed = button && button->enabled() && button->pressed();
    const auto* image = go.getComponent<engine::ui::Image>();
    const auto* raw = go.getComponent<engine::ui::RawImage>();
    const auto* text = go.getComponent<engine::ui::Text>();
    if (!(image && image->enabled()) && !(raw && raw->enabled()) && !(text && text->enabled())) return;
    Placement p = placementOf(go, pressed);
    // Records the screen box of a picture that may hide earlier text. Pictures with alpha below
    // 0.25 are ignored, and so are those drawn before any text.
    auto covering = [&](const Vec4& c) {
        if (c.a < 0.25f || texts_.empty()) return;
        Cover cover{Vec2(1e30f), Vec2(-1e30f), texts_.size()};
        // All four corners are needed because rotation can make any of them the extreme; the box
        // of a rotated picture is therefore larger than the picture.
        for (Vec2 corner : {Vec2(p.x0, p.y0), Vec2(p.x1, p.y1), Vec2(p.x0, p.y1), Vec2(p.x1, p.y0)}) {
            Vec2 s = p.frame.apply(corner);
            cover.min = glm::min(cover.min, s);
            cover.max = glm::max(cover.max, s);
        }
        covers_.push_back(cover);
    };
    Vec4 shade(1.0f);
    if (pressed) shade = Vec4(0.8f, 0.8f, 0.8f, 1.0f);
    // This comes second on purpose: a button that is not interactable looks disabled even while
    // pressed.
    if (button && !button->interactable) shade = Vec4(0.7f, 0.7f, 0.7f, 0.6f);

    if (image && image->enabled()) {
        bool known = true;
        const Sprite& s = sprites_.find(image->sprite, &known);
        // insert() reports whether the name is new, so each unknown name is logged once per
        // renderer and not every frame.
        if (!known && unknownSprites_.insert(image->sprite).second) {
            engine::core::Debug::logWarning("No sprite named \"" + image->sprite + "\" (on \"" + go.name() +
                                            "\"); drawing a plain rectangle");
        }
        Vec4 c = toVec(image->color) * shade;
        covering(c);
        if (c.a > 0.001f) {
            batch_.setTexture(0);
            // The sprite's border serves as both texel and local pixel size, so corners are not
            // stretched unless the rectangle is too small or the frame is scaled.
            batch_.image(p.frame, p.x0, p.y0, p.x1, p.y1, s.rect, atlas_.width(), atlas_.height(), s.border,
                         static_cast<float>(s.border), UiBatch::pack(c));
        }
    }
    if (raw && raw->enabled()) {
        Vec4 c = toVec(raw->color) * shade;
        covering(c);
        if (c.a > 0.001f) {
            unsigned tex = textureFor(*raw);
            if (tex) {
                batch_.setTexture(tex);
                // v is 1 at the bottom and 0 at the top, which puts the picture's first row at the
                // top edge.
                batch_.quad(p.frame, p.x0, p.y0, p.x1, p.y1, 0, 1, 1, 0, UiBatch::pack(c));
            } else {
                // Without a usable texture the element is drawn as a plain rectangle in its
                // colour, so a batch built without GL still contains it.
                const Sprite& s = sprites_.find("white");
                batch_.setTexture(0);
                batch_.image(p.frame, p.x0, p.y0, p.x1, p.y1, s.rect, atlas_.width(), atlas_.height(), 0, 0,
                             UiBatch::pack(c));
            }
        }
    }
    if (text && text->enabled() && !text->text.empty() && fonts_.loaded()) {
        Vec4 c = toVec(text->color) * shade;
        if (c.a <= 0.001f) return;
        // The root of the frame's area factor gives one scale for both axes: 2 by 2 gives 2, and
        // so does 4 by 1. Rotation does not change it.
        float scale = std::sqrt(std::fabs(p.frame.axisX.x * p.frame.axisY.y - p.frame.axisX.y * p.frame.axisY.x));
        int size = FontCache::snapSize(static_cast<float>(text->fontSize) * std::max(scale, 0.01f));
        // Glyphs are laid out at the drawn size, then placed through the frame without its scale.
        float inv = scale > 1e-4f ? 1.0f / scale : 1.0f;
        // The box grows by scale while the axes shrink by it, so the text stays in place: at scale
        // 2, a width of 100 is laid out as 200 along halved axes. A collapsed frame uses 1 to
        // avoid dividing by zero.
        UiFrame f = p.frame;
        f.axisX *= inv;
        f.axisY *= inv;
        float bw = (p.x1 - p.x0) * scale, bh = (p.y1 - p.y0) * scale;
        HAlign ha;
        VAlign va;
        alignment(text->alignment, ha, va);
        // A changed generation means the glyph cache started over during the layout, so glyphs
        // placed earlier in that pass may refer to dropped regions. The second pass looks them all
        // up again.
        int gen = fonts_.generation();
        fonts_.layout(text->text, size, bw, bh, ha, va, glyphs_);
        if (gen != fonts_.generation()) fonts_.layout(text->text, size, bw, bh, ha, va, glyphs_);
        batch_.setTexture(0);
        const float ox = p.x0 * scale, oy = p.y0 * scale;
        // The outline: four diagonal copies in whichever of near-black or near-white stands
        // further from the text's own luminance (at least 4.5:1 for any text colour).
        // Mid tones sit where neither outline reaches 4.5:1 once anti-aliased; such a text is
        // drawn a little lighter (or darker) in its own hue.
        const bool lightText = relativeLuminance(c) > 0.18f;
        // lightText is fixed beforehand, so the colour cannot switch sides on the way. Grey 0.5
        // has luminance 0.21 and counts as light; one step makes it 0.59 with luminance 0.31,
        // which ends the loop.
        for (int i = 0; i < 8; ++i) {
            float l = relativeLuminance(c);
            if (lightText ? l >= 0.3f : l <= 0.08f) break;
            Vec3 towards = lightText ? Vec3(1.0f) : Vec3(0.0f);
            c = Vec4(glm::mix(Vec3(c), towards, 0.18f), c.a);
        }
        // The outline grows with the text but keeps a minimum: size 40 gives 3.6, size 20 would
        // give 1.8 and gets 2.
        const float d = std::max(2.0f, static_cast<float>(size) * 0.09f);
        const uint32_t oc = UiBatch::pack(lightText ? Vec4(0.03f, 0.035f, 0.06f, c.a) : Vec4(0.96f, 0.96f, 0.95f, c.a));
        const float iw = 1.0f / static_cast<float>(atlas_.width()), ih = 1.0f / static_cast<float>(atlas_.height());
        static constexpr float kRing[4][2] = {{0.8f, 0.8f}, {-0.8f, 0.8f}, {-0.8f, -0.8f}, {0.8f, -0.8f}};
        // All outline copies are added before any fill, otherwise one glyph's outline would paint
        // over its neighbour.
        for (const auto& o : kRing) {
            for (const PlacedGlyph& g : glyphs_) {
                float x = ox + g.x + o[0] * d, y = oy + g.y + o[1] * d;
                const AtlasRect& r = g.glyph.rect;
                batch_.quad(f, x + g.glyph.x0, y + g.glyph.y0, x + g.glyph.x1, y + g.glyph.y1,
                            static_cast<float>(r.x) * iw, static_cast<float>(r.y + r.height) * ih,
                            static_cast<float>(r.x + r.width) * iw, static_cast<float>(r.y) * ih, oc);
            }
        }
        // The box starts inside out so that the first corner sets both ends. It covers the filled
        // glyphs without their outline.
        TextPlacement placed{Vec2(1e30f), Vec2(-1e30f), c, false};
        uint32_t tc = UiBatch::pack(c);
        for (const PlacedGlyph& g : glyphs_) {
            float x = ox + g.x, y = oy + g.y;
            const AtlasRect& r = g.glyph.rect;
            batch_.quad(f, x + g.glyph.x0, y + g.glyph.y0, x + g.glyph.x1, y + g.glyph.y1, static_cast<float>(r.x) * iw,
                        static_cast<float>(r.y + r.height) * ih, static_cast<float>(r.x + r.width) * iw,
                        static_cast<float>(r.y) * ih, tc);
            for (Vec2 corner : {Vec2(x + g.glyph.x0, y + g.glyph.y0), Vec2(x + g.glyph.x1, y + g.glyph.y1),
                                Vec2(x + g.glyph.x0, y + g.glyph.y1), Vec2(x + g.glyph.x1, y + g.glyph.y0)}) {
                Vec2 s = f.apply(corner);
                placed.min = glm::min(placed.min, s);
                placed.max = glm::max(placed.max, s);
            }
        }
        // With no glyphs the box would still be inside out, so such a text is not recorded.
        if (!glyphs_.empty()) texts_.push_back(placed);
    }
}

// Returns the GL texture for a picture, creating or refreshing it when needed, or 0 if it cannot
// be used yet.
unsigned UiRenderer::textureFor(const engine::ui::RawImage& image) {
    const auto& tex = image.texture;
    // The size check keeps glTexImage2D from reading past the end of rgba.
    if (!tex || tex->width <= 0 || tex->height <= 0 ||
        tex->rgba.size() < static_cast<size_t>(tex->width) * static_cast<size_t>(tex->height) * 4) {
        return 0;
    }
    if (!atlasUploaded_) return 0;
    RawTexture& rt = rawTextures_[tex.get()];
    // The map is keyed by address, and a new picture can be allocated where a freed one was. The
    // weak pointer tells them apart, so the old texture is not shown for the new picture.
    if (rt.source.expired() || rt.source.lock() != tex) {
        if (rt.id) glDeleteTextures(1, &rt.id);
        rt = RawTexture{};
        rt.source = tex;
    }
    // Pixels are uploaded again only when version differs, so code that edits rgba must change
    // version too.
    if (!rt.id || rt.version != tex->version) {
        if (!rt.id) glGenTextures(1, &rt.id);
        glBindTexture(GL_TEXTURE_2D, rt.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width, tex->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, tex->rgba.data());
        rt.version = tex->version;
    }
    return rt.id;
}

// Draws the batch from the last build(). Textures of vanished pictures are released first, even
// when there is nothing to draw.
void UiRenderer::draw(int w, int h) {
    drawCalls_ = 0;
    // Pictures whose owners are gone give their textures back.
    for (auto it = rawTextures_.begin(); it != rawTextures_.end();) {
        if (it->second.source.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = rawTextures_.erase(it);
        } else {
            ++it;
        }
    }
    if (batch_.indices().empty() || !atlasUploaded_) return;
    if (atlas_.dirty()) {
        glBindTexture(GL_TEXTURE_2D, atlasTexture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Full-width rows are sent: with a 2048 wide atlas, dirty rows 100 to 140 upload 40 rows
        // starting at byte 819200.
        int top = atlas_.dirtyTop(), rows = atlas_.dirtyBottom() - atlas_.dirtyTop();
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, atlas_.width(), rows, GL_RGBA, GL_UNSIGNED_BYTE,
                        atlas_.pixels().data() + static_cast<size_t>(top) * atlas_.width() * 4);
        atlas_.clearDirty();
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: half-transparent over 1
    // gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.use();
    program_.set("uScreen", Vec2(static_cast<float>(std::max(1, w)), static_cast<float>(std::max(1, h))));
    program_.set("uTexture", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.vertices().size() * sizeof(UiVertex)),
                 batch_.vertices().data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.indices().size() * sizeof(uint32_t)),
                 batch_.indices().data(), GL_STREAM_DRAW);
    for (const UiCommand& cmd : batch_.commands()) {
        // A texture switch with no quad after it can leave an empty command at the end.
        if (!cmd.indexCount) continue;
        glBindTexture(GL_TEXTURE_2D, cmd.texture ? cmd.texture : atlasTexture_);
        // The offset is in bytes, so firstIndex 6 becomes 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<size_t>(cmd.firstIndex) * sizeof(uint32_t)));
        ++drawCalls_;
    }
    // Unbinding keeps later index buffer bindings out of vao_. Depth test and culling stay off, so
    // a following 3D pass has to enable what it needs.
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

}  // namespace engine::gfx
