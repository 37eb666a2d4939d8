#pragma once
// Reading back what was drawn and saving it as a PNG.

#include <cstdint>
#include <string>
#include <vector>

namespace engine::gfx {

class Screenshot {
public:
    // The bound read framebuffer's pixels, RGBA, rows from the top, alpha forced opaque.
    static void read(int width, int height, std::vector<uint8_t>& rgba);
    // False with a one-line error naming the file when it cannot be written.
    static bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                         std::string& error);
};

}  // namespace engine::gfx
