#pragma once
// One RGBA8 image that holds the UI's sprites and glyphs, packed in shelves, so the whole UI
// draws from one texture. Regions packed after a mark can be dropped together (the glyph
// cache starts over when the atlas fills up); the renderer re-uploads when dirty.

#include <cstdint>
#include <vector>

namespace engine::gfx {

struct AtlasRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class TextureAtlas {
public:
    explicit TextureAtlas(int width = 2048, int height = 2048);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    // A free region with a one-pixel gap around it; false when nothing fits.
    bool allocate(int w, int h, AtlasRect& out);
    // Writes RGBA pixels (w * h * 4 bytes) into a region.
    void write(const AtlasRect& r, const uint8_t* rgba);
    // Everything allocated from now on can be dropped with resetToMark().
    void setMark();
    void resetToMark();

    // Rows written since the last clearDirty(): [dirtyTop, dirtyBottom).
    bool dirty() const { return dirtyTop_ < dirtyBottom_; }
    int dirtyTop() const { return dirtyTop_; }
    int dirtyBottom() const { return dirtyBottom_; }
    void clearDirty() { dirtyTop_ = height_; dirtyBottom_ = 0; }

private:
    struct Shelf {
        int y, height, x;
    };
    int width_, height_;
    std::vector<uint8_t> pixels_;
    std::vector<Shelf> shelves_;
    int nextY_ = 0;
    std::vector<Shelf> markShelves_;
    int markY_ = 0;
    int dirtyTop_ = 0;
    int dirtyBottom_;
    void markRows(int top, int bottom);
};

}  // namespace engine::gfx
