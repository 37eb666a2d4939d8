#pragma once
// Reading back what was drawn and saving it as a PNG.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gfx/UiRenderer.h"

namespace engine::gfx {

class Screenshot {
public:
    // The bound read framebuffer's pixels, RGBA, rows from the top, alpha forced opaque.
    static void read(int width, int height, std::vector<uint8_t>& rgba);
    // False with a one-line error naming the file when it cannot be written.
    static bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                         std::string& error);
    // The uncovered texts of the same frame, one a line: "x0 y0 x1 y1 r g b a", pixels of a picture
    // `height` tall with rows from the top, colour 0..1. For the picture check.
    static bool writeTexts(const std::string& path, int height, const std::vector<TextPlacement>& texts,
                           std::string& error);
};

}  // namespace engine::gfx
