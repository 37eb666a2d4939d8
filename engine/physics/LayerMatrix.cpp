/*
 * Writes each layer pair's setting into both rows, so get answers the same whichever layer comes
 * first.
 */
#include "engine/physics/LayerMatrix.h"

namespace engine::physics {

void LayerMatrix::set(int a, int b, bool collide) {
    if (!valid(a) || !valid(b)) return;
    const uint32_t bitA = 1u << static_cast<unsigned>(a);
    const uint32_t bitB = 1u << static_cast<unsigned>(b);
    auto& rowA = rows_[static_cast<unsigned>(a)];
    auto& rowB = rows_[static_cast<unsigned>(b)];
    // set(2, 5, false) clears bit 5 of row 2 and bit 2 of row 5.
    if (collide) {
        rowA |= bitB;
        rowB |= bitA;
    } else {
        rowA &= ~bitB;
        rowB &= ~bitA;
    }
}

}  // namespace engine::physics
