#pragma once
// Text with stb_truetype: glyphs rasterised on demand per pixel size into the UI atlas, and
// the layout of a text in a rectangle (lines, word wrap, alignment, kerning). When the atlas
// is full the glyphs start over (sprites stay).

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/gfx/TextureAtlas.h"

namespace engine::gfx {

struct Glyph {
    AtlasRect rect;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad around the pen on the baseline, y up
    float advance = 0;
    bool visible = false;                  // has pixels (a space does not)
};

struct PlacedGlyph {
    Glyph glyph;
    float x, y;  // pen position (baseline), y up, relative to the layout rectangle's bottom-left
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

class FontCache {
public:
    static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    explicit FontCache(TextureAtlas& atlas);
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // False with error naming the file when it cannot be read or is not a font.
    bool load(const std::string& path, std::string& error);
    bool loaded() const { return info_ != nullptr; }

    // Sizes are snapped to whole pixels from 6 to 200.
    static int snapSize(float pixels);
    Glyph glyph(uint32_t codepoint, int size);
    float ascent(int size) const;
    float descent(int size) const;  // negative
    float lineHeight(int size) const;
    float kerning(uint32_t a, uint32_t b, int size) const;
    float measure(std::string_view utf8, int size);

    // Lays the text out in a box of width x height (y up from the box's bottom-left):
    // explicit line breaks, word wrap when a word would cross the width (width <= 0: none).
    void layout(std::string_view utf8, int size, float width, float height, HAlign h, VAlign v,
                std::vector<PlacedGlyph>& out);

    // Counts the times the glyphs started over; a layout made before a change is stale.
    int generation() const { return generation_; }

    // Every code point of a UTF-8 text (bad bytes read as U+FFFD).
    static void decodeUtf8(std::string_view s, std::vector<uint32_t>& out);

private:
    struct Info;
    bool rasterise(uint32_t codepoint, int size, Glyph& out);

    TextureAtlas& atlas_;
    Info* info_ = nullptr;
    std::vector<unsigned char> data_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::vector<uint32_t> codepoints_;
    std::vector<uint8_t> scratch_;
    int generation_ = 0;
};

}  // namespace engine::gfx
