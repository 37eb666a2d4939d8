#pragma once
// A decoded picture: 8-bit RGBA, rows top to bottom, width * height * 4 bytes.

#include <cstdint>
#include <vector>

namespace engine::net {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace engine::net
