#pragma once
// The engine's one seeded random generator (PCG32). The same seed and the same calls give
// the same numbers on every platform: no standard-library distributions are used.

#include <cstdint>

namespace engine::core {

class Random {
public:
    static void initState(uint64_t seed);
    static uint64_t seed();
    // Uniform integer in [min, max); returns min when max <= min.
    static int range(int min, int max);
    // Uniform float in [a, b], both ends included (order of a and b does not matter).
    static float range(float a, float b);
    static float value();  // [0, 1], inclusive
    static uint32_t next();
};

}  // namespace engine::core
