#pragma once
// Draws the user interface over the 3D view in one 2D batch: every Canvas (by sortingOrder,
// then creation) and, beneath them, UI elements that sit under no canvas, each tree in
// hierarchy order (later siblings on top). Images draw their sprite tinted by their colour
// (a pressed Button darker and slightly smaller), RawImages their picture, Texts their
// string in the bold font inside an outline of the contrasting tone (dark round light text,
// light round dark text) so it reads on any background; rotation and scale come from the
// transform.
// build() is pure CPU (tests read the batch); draw() needs the GL context.

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Object.h"
#include "engine/gfx/FontCache.h"
#include "engine/gfx/ShaderProgram.h"
#include "engine/gfx/SpriteSheet.h"
#include "engine/gfx/TextureAtlas.h"
#include "engine/gfx/UiBatch.h"

namespace engine::core {
class GameObject;
class Scene;
class Transform;
}  // namespace engine::core

namespace engine::ui {
class RawImage;
struct Texture;
}  // namespace engine::ui

namespace engine::gfx {

// Where a text was drawn in the last build, in screen pixels (y up), its colour, and whether
// a picture drawn later (a panel, an overlay) hides much of it.
struct TextPlacement {
    engine::core::Vec2 min, max;
    engine::core::Vec4 color;
    bool covered = false;
};

class UiRenderer {
public:
    // WCAG relative luminance of a display colour (0 black .. 1 white).
    static float relativeLuminance(const engine::core::Vec4& c);

    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Sprites and the font (a missing font logs one line; texts are then not drawn).
    bool prepare(const std::string& fontPath, std::string& error);
    bool initGl(ShaderDialect dialect, std::string& error);

    void build(engine::core::Scene& scene, int screenWidth, int screenHeight);
    void draw(int screenWidth, int screenHeight);

    const UiBatch& batch() const { return batch_; }
    TextureAtlas& atlas() { return atlas_; }
    FontCache& fonts() { return fonts_; }
    const SpriteSheet& sprites() const { return sprites_; }
    int drawCalls() const { return drawCalls_; }
    const std::vector<TextPlacement>& texts() const { return texts_; }

private:
    void collectRoots(engine::core::Scene& scene);
    void drawTree(engine::core::GameObject& root);
    void drawElement(engine::core::GameObject& go);
    unsigned textureFor(const engine::ui::RawImage& image);

    TextureAtlas atlas_;
    FontCache fonts_;
    SpriteSheet sprites_;
    UiBatch batch_;
    std::vector<PlacedGlyph> glyphs_;
    std::vector<TextPlacement> texts_;
    struct Cover {
        engine::core::Vec2 min, max;
        size_t textsBefore;
    };
    std::vector<Cover> covers_;
    std::vector<engine::core::Ref<engine::core::GameObject>> canvasRoots_;
    std::vector<engine::core::Ref<engine::core::GameObject>> looseRoots_;
    std::vector<engine::core::Transform*> walk_;
    const engine::core::Scene* rootsScene_ = nullptr;
    size_t rootsObjectCount_ = 0;
    long long rootsFrame_ = -1000;
    std::unordered_set<std::string> unknownSprites_;

    struct RawTexture {
        std::weak_ptr<engine::ui::Texture> source;
        unsigned id = 0;
        uint64_t version = 0;
    };
    std::unordered_map<const engine::ui::Texture*, RawTexture> rawTextures_;
    ShaderProgram program_;
    unsigned atlasTexture_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    bool atlasUploaded_ = false;
    int drawCalls_ = 0;
};

}  // namespace engine::gfx
