// Downloaded pictures: header check against the limits, then decoding.

#include "FuzzSupport.h"

#include "engine/net/ImageDecoder.h"

#include <cstdlib>

using namespace engine::net;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A full 512 by 512 picture is 262144 pixels, or 1048576 bytes at four bytes each.
    ImageLimits limits{512, 512, 512 * 512, 1u << 20};
    ImageDecodeResult r = ImageDecoder::decode({data, size}, limits);
    if (r.ok) {
        // Pixels must be tightly packed at four bytes each: 2 by 3 needs exactly 24. The cast
        // widens the product to size_t.
        if (r.image.width > 512 || r.image.height > 512 ||
            r.image.pixels.size() != static_cast<size_t>(r.image.width) * r.image.height * 4)
            std::abort();
    }
    return 0;
}
