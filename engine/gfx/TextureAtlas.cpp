/*
 * Packs rectangles into one RGBA image in horizontal shelves: allocate reserves a place, write
 * copies pixels into it and widens the range of dirty rows. setMark remembers the packing state
 * and resetToMark returns to it, freeing what was packed later.
 */
#include "engine/gfx/TextureAtlas.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace engine::gfx {

TextureAtlas::TextureAtlas(int w, int h)
    : width_(std::max(1, w)),
      height_(std::max(1, h)),
      pixels_(static_cast<size_t>(width_) * height_ * 4, 0),
      dirtyBottom_(height_) {}

void TextureAtlas::markRows(int top, int bottom) {
    dirtyTop_ = std::min(dirtyTop_, std::max(0, top));
    dirtyBottom_ = std::max(dirtyBottom_, std::min(height_, bottom));
}

bool TextureAtlas::allocate(int w, int h, AtlasRect& out) {
    if (w <= 0 || h <= 0 || w + 2 > width_ || h + 2 > height_) return false;
    // One empty pixel on each side keeps filtering from picking up a neighbour.
    const int pw = w + 2, ph = h + 2;
    Shelf* best = nullptr;
    for (Shelf& s : shelves_) {
        // The upper bound stops small items from wasting tall shelves: for ph 34 a shelf may be at
        // most 53 high.
        if (s.height >= ph && s.x + pw <= width_ && s.height <= ph + ph / 2 + 2) {
            if (!best || s.height < best->height) best = &s;
        }
    }
    if (!best) {
        if (nextY_ + ph > height_) return false;
        shelves_.push_back({nextY_, ph, 0});
        nextY_ += ph;
        best = &shelves_.back();
    }
    out = {best->x + 1, best->y + 1, w, h};
    best->x += pw;
    return true;
}

void TextureAtlas::write(const AtlasRect& r, const uint8_t* rgba) {
    if (r.x < 0 || r.y < 0 || r.x + r.width > width_ || r.y + r.height > height_) return;
    for (int row = 0; row < r.height; ++row) {
        std::memcpy(&pixels_[(static_cast<size_t>(r.y + row) * width_ + r.x) * 4],
                    rgba + static_cast<size_t>(row) * r.width * 4, static_cast<size_t>(r.width) * 4);
    }
    markRows(r.y, r.y + r.height);
}

void TextureAtlas::setMark() {
    markShelves_ = shelves_;
    markY_ = nextY_;
}

void TextureAtlas::resetToMark() {
    // Clear the pixels of every region packed after the mark.
    for (size_t i = 0; i < shelves_.size(); ++i) {
        const Shelf& s = shelves_[i];
        // Shelves are only appended, so index i is the same shelf as at the mark; newer shelves
        // are cleared from their left edge.
        int fromX = i < markShelves_.size() ? markShelves_[i].x : 0;
        for (int y = s.y; y < s.y + s.height && y < height_; ++y) {
            std::fill(pixels_.begin() + static_cast<ptrdiff_t>((static_cast<size_t>(y) * width_ + fromX) * 4),
                      pixels_.begin() + static_cast<ptrdiff_t>((static_cast<size_t>(y) * width_ + width_) * 4), 0);
        }
    }
    // Must come before nextY_ is restored, or the rows of newer shelves would not be marked.
    if (!shelves_.empty()) markRows(shelves_.front().y, nextY_);
    shelves_ = markShelves_;
    nextY_ = markY_;
}

}  // namespace engine::gfx
