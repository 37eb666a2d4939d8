#pragma once
// Turns downloaded bytes (PNG or JPEG, 8 bits per channel) into an RgbaImage. The signature
// and the header are read first: other formats and depths, and pictures beyond the limits, are
// refused before any decoder runs or pixel memory is spent on them.

#include "engine/net/RgbaImage.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace engine::net {

struct ImageLimits {
    int maxWidth = 4096;                 // [Limits: >= 1]
    int maxHeight = 4096;                // [Limits: >= 1]
    int64_t maxPixels = 4096LL * 4096;   // width * height
    size_t maxBytes = 32u << 20;         // encoded size
};

struct ImageDecodeResult {
    bool ok = false;
    RgbaImage image;
    std::string error;  // sentence when !ok
};

class ImageDecoder {
public:
    static ImageDecodeResult decode(std::span<const uint8_t> bytes, const ImageLimits& limits = {});
    // Header only: size and whether it fits, without decoding pixels.
    static bool probe(std::span<const uint8_t> bytes, int& width, int& height);
};

}  // namespace engine::net
