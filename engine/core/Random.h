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

    // Draws made when I/O completes (a download or a picture arriving) come from a stream of
    // their own, reseeded from the same seed by initState: however long the network takes,
    // they never shift the numbers the match draws, so a seed gives one match everywhere.
    static int ioRange(int min, int max);
};

}  // namespace engine::core
