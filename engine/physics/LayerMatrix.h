#pragma once
// Which of the 32 layers meet: a symmetric 32x32 bit matrix, every pair on by default.

#include <array>
#include <cstdint>

namespace engine::physics {

class LayerMatrix {
public:
    LayerMatrix() { rows_.fill(0xFFFFFFFFu); }

    // Out-of-range layers are ignored by set and never collide in get.
    void set(int a, int b, bool collide);
    bool get(int a, int b) const {
        if (!valid(a) || !valid(b)) return false;
        return (rows_[static_cast<unsigned>(a)] >> static_cast<unsigned>(b)) & 1u;
    }
    // Layers that meet layer a, one bit each.
    uint32_t row(int a) const { return valid(a) ? rows_[static_cast<unsigned>(a)] : 0u; }
    void reset() { rows_.fill(0xFFFFFFFFu); }

    static bool valid(int layer) { return layer >= 0 && layer < 32; }

private:
    std::array<uint32_t, 32> rows_{};
};

}  // namespace engine::physics
