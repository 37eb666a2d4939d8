/*
 * Turns UTF-8 text into placed glyph quads backed by a texture atlas. load() parses a font and
 * keeps its bytes, because stb_truetype goes on reading them while the font is in use. measure()
 * and layout() decode into one shared code point buffer, then ask glyph() for each character,
 * which rasterises on a miss and caches by code point and size. When the atlas runs out of room it
 * is rewound and the cache emptied, which raises the generation count.
 */
#include "engine/gfx/FontCache.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace engine::gfx {

struct FontCache::Info {
    stbtt_fontinfo font;
    int ascent = 0, descent = 0, lineGap = 0;
};

FontCache::FontCache(TextureAtlas& atlas) : atlas_(atlas) {}
FontCache::~FontCache() { delete info_; }

bool FontCache::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the font";
        return false;
    }
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* info = new Info();
    // Data shorter than 12 bytes, the size of a font file's leading table header, is turned away
    // before stb_truetype reads it.
    int offset = data.size() >= 12 ? stbtt_GetFontOffsetForIndex(data.data(), 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&info->font, data.data(), offset)) {
        delete info;
        error = path + ": not a TrueType font";
        return false;
    }
    // The old font is dropped only once the new one has parsed, so a failed load leaves the
    // previous font working.
    delete info_;
    data_ = std::move(data);
    info->font.data = data_.data();  // the vector's buffer moved with it; point at the kept copy
    info_ = info;
    stbtt_GetFontVMetrics(&info_->font, &info_->ascent, &info_->descent, &info_->lineGap);
    // Cache keys hold no font, so glyphs of the old font would otherwise be returned for the new
    // one.
    glyphs_.clear();
    return true;
}

int FontCache::snapSize(float pixels) {
    if (!std::isfinite(pixels)) return 6;
    return std::clamp(static_cast<int>(std::lround(pixels)), 6, 200);
}

float FontCache::ascent(int size) const {
    return info_ ? static_cast<float>(info_->ascent) * stbtt_ScaleForPixelHeight(&info_->font, static_cast<float>(size)) : 0;
}
float FontCache::descent(int size) const {
    return info_ ? static_cast<float>(info_->descent) * stbtt_ScaleForPixelHeight(&info_->font, static_cast<float>(size)) : 0;
}
float FontCache::lineHeight(int size) const {
    if (!info_) return static_cast<float>(size);
    float s = stbtt_ScaleForPixelHeight(&info_->font, static_cast<float>(size));
    // The descent is negative, so subtracting it adds the depth below the baseline.
    return static_cast<float>(info_->ascent - info_->descent + info_->lineGap) * s;
}

float FontCache::kerning(uint32_t a, uint32_t b, int size) const {
    if (!info_) return 0;
    float s = stbtt_ScaleForPixelHeight(&info_->font, static_cast<float>(size));
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&info_->font, static_cast<int>(a), static_cast<int>(b))) * s;
}

// Returns false only when the atlas has no room. A glyph without pixels, such as a space, succeeds
// with just its advance and takes no atlas space. Needs a loaded font.
bool FontCache::rasterise(uint32_t cp, int size, Glyph& g) {
    const stbtt_fontinfo* f = &info_->font;
    int index = stbtt_FindGlyphIndex(f, static_cast<int>(cp));
    // Index 0 is the font's missing-glyph shape; a question mark is drawn in its place.
    if (index == 0 && cp != ' ') index = stbtt_FindGlyphIndex(f, '?');
    float scale = stbtt_ScaleForPixelHeight(f, static_cast<float>(size));
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(f, index, &adv, &lsb);
    g = Glyph{};
    g.advance = static_cast<float>(adv) * scale;
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBox(f, index, scale, scale, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return true;
    AtlasRect r;
    if (!atlas_.allocate(w, h, r)) return false;
    scratch_.assign(static_cast<size_t>(w) * h, 0);
    stbtt_MakeGlyphBitmap(f, scratch_.data(), w, h, w, scale, scale, index);
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < scratch_.size(); ++i) {
        // White pixels with the coverage in alpha, so one cached glyph serves text of any colour.
        rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = scratch_[i];
    }
    atlas_.write(r, rgba.data());
    g.rect = r;
    g.x0 = static_cast<float>(x0);
    g.x1 = static_cast<float>(x1);
    // stb_truetype's box has y pointing down while Glyph has it up, so the edges swap and change
    // sign: y0 = -9, y1 = 2 becomes -2 to 9.
    g.y0 = static_cast<float>(-y1);
    g.y1 = static_cast<float>(-y0);
    g.visible = true;
    return true;
}

Glyph FontCache::glyph(uint32_t cp, int size) {
    if (!info_) return Glyph{};
    // The size fills the high 32 bits and the code point the low 32, so the same character at two
    // sizes gets two entries.
    uint64_t key = (static_cast<uint64_t>(size) << 32) | cp;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    Glyph g;
    if (!rasterise(cp, size, g)) {
        // The atlas is full: start the glyphs over.
        atlas_.resetToMark();
        glyphs_.clear();
        // Rects handed out earlier now refer to atlas space that will be reused; holders notice by
        // comparing this count.
        ++generation_;
        // A glyph that does not fit even after the reset comes back empty and is not cached, so it
        // is tried again on the next request.
        if (!rasterise(cp, size, g)) return Glyph{};
    }
    glyphs_.emplace(key, g);
    return g;
}

void FontCache::decodeUtf8(std::string_view s, std::vector<uint32_t>& out) {
    out.clear();
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < s.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            n = 2;
        } else if ((c >> 4) == 14 && i + 2 < s.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
            n = 3;
        } else if ((c >> 3) == 30 && i + 3 < s.size()) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
            n = 4;
        }
        // A broken sequence yields one U+FFFD and consumes only the bytes before the offending
        // one, which is then decoded afresh: E2 82 41 gives U+FFFD and then 'A'. A sequence cut
        // off by the end of the text never gets here with n above 1, so its bytes are replaced one
        // at a time.
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                cp = 0xFFFD;
                n = k;
                break;
            }
        }
        out.push_back(cp);
        i += n;
    }
}

// Gives the width of the widest line, breaking only at explicit newlines. Kerning restarts on each
// line because prev goes back to 0.
float FontCache::measure(std::string_view utf8, int size) {
    decodeUtf8(utf8, codepoints_);
    float w = 0, best = 0;
    uint32_t prev = 0;
    for (uint32_t cp : codepoints_) {
        if (cp == '\n') {
            best = std::max(best, w);
            w = 0;
            prev = 0;
            continue;
        }
        if (prev) w += kerning(prev, cp, size);
        w += glyph(cp, size).advance;
        prev = cp;
    }
    return std::max(best, w);
}

void FontCache::layout(std::string_view utf8, int size, float width, float height, HAlign h, VAlign v,
                       std::vector<PlacedGlyph>& out) {
    out.clear();
    if (!info_) return;
    decodeUtf8(utf8, codepoints_);
    struct Line {
        size_t first, count;
        float width;
    };
    std::vector<Line> lines;
    // Break into lines: explicit newlines, then wrap at spaces.
    size_t start = 0;
    float penX = 0;
    size_t lastSpace = SIZE_MAX;
    float widthAtSpace = 0;
    uint32_t prev = 0;
    // Advances include kerning and are kept so that a wrap can re-add the characters it carries
    // over.
    std::vector<float> advances(codepoints_.size(), 0.0f);
    for (size_t i = 0; i < codepoints_.size(); ++i) {
        uint32_t cp = codepoints_[i];
        if (cp == '\n') {
            lines.push_back({start, i - start, penX});
            start = i + 1;
            penX = 0;
            prev = 0;
            lastSpace = SIZE_MAX;
            continue;
        }
        float adv = glyph(cp, size).advance + (prev ? kerning(prev, cp, size) : 0.0f);
        advances[i] = adv;
        if (cp == ' ') {
            lastSpace = i;
            widthAtSpace = penX;
        }
        // Wraps at the last space, which belongs to neither line. With 10-unit advances, no
        // kerning and width 50, "aaa bbb" overflows at its sixth character: the first line is 30
        // wide and the carried 'b' restarts the pen at 10. The half-pixel slack absorbs rounding,
        // and a word with no space before it on its line runs over uncut.
        if (width > 0 && penX + adv > width + 0.5f && lastSpace != SIZE_MAX && lastSpace > start) {
            lines.push_back({start, lastSpace - start, widthAtSpace});
            start = lastSpace + 1;
            penX = 0;
            for (size_t k = start; k < i; ++k) penX += advances[k];
            lastSpace = SIZE_MAX;
        }
        penX += adv;
        prev = cp;
    }
    lines.push_back({start, codepoints_.size() - start, penX});

    const float lh = lineHeight(size);
    const float asc = ascent(size);
    // Measured from the first line's ascent to the last line's descent: three lines with height
    // 20, ascent 15 and descent -5 make 2 * 20 + 20 = 60.
    const float blockHeight = lh * static_cast<float>(lines.size() - 1) + (asc - descent(size));
    float top;
    switch (v) {
        case VAlign::Top: top = height; break;
        case VAlign::Bottom: top = blockHeight; break;
        default: top = height * 0.5f + blockHeight * 0.5f; break;
    }
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        float x = h == HAlign::Left ? 0.0f : h == HAlign::Right ? width - line.width : (width - line.width) * 0.5f;
        // y points up, so each further line lowers the baseline by one line height.
        float baseline = top - asc - lh * static_cast<float>(li);
        uint32_t p = 0;
        for (size_t k = line.first; k < line.first + line.count; ++k) {
            uint32_t cp = codepoints_[k];
            if (p) x += kerning(p, cp, size);
            Glyph g = glyph(cp, size);
            if (g.visible) out.push_back({g, x, baseline});
            x += g.advance;
            p = cp;
        }
    }
}

}  // namespace engine::gfx
