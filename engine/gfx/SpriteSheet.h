#pragma once
// The UI's sprites, drawn by our own code into the atlas at start: white shapes with soft
// edges that the Image's colour tints. Names (Image::sprite):
//   "" or "white"  plain rectangle           "panel", "button"   rounded, nine-sliced
//   "circle", "ring", "badge" (also "label"), "knob", "shadow", "gradient"
//   "arrow" (points up), "play", "sound_on", "sound_off", "arrow_left", "arrow_right"
//   (also "skin_left", "skin_right"), "privacy", "wheel", "crown"
// Any other name draws as a plain rectangle (logged once).

#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/gfx/TextureAtlas.h"

namespace engine::gfx {

struct Sprite {
    AtlasRect rect;
    int border = 0;  // nine-slice border in sprite pixels; 0 stretches the whole sprite
};

class SpriteSheet {
public:
    // Draws every sprite into the atlas; false when it does not fit.
    bool build(TextureAtlas& atlas);
    // The sprite of that name, or the plain rectangle (known = false) for an unknown one.
    const Sprite& find(std::string_view name, bool* known = nullptr) const;
    bool has(std::string_view name) const;

private:
    std::unordered_map<std::string, Sprite> sprites_;
    Sprite white_;
};

}  // namespace engine::gfx
