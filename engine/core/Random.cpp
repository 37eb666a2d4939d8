/*
 * Produces every draw from two PCG32 states, one for ordinary calls and one for ioRange, each a
 * function-local static. initState reseeds both; before it runs they hold the same built-in
 * default state. Nothing here locks, so the order of calls decides the numbers.
 */
#include "engine/core/Random.h"

namespace engine::core {
namespace {

struct Pcg32 {
    uint64_t state = 0x853c49e6748fea9bULL;
    uint64_t inc = 0xda3e39cb94b95bdbULL;
    uint64_t seed = 0;
    uint32_t next() {
        uint64_t old = state;
        state = old * 6364136223846793005ULL + inc;
        auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rot = static_cast<uint32_t>(old >> 59u);
        // The mask keeps the left shift below 32: with rot 0 it shifts by 0 instead of 32, which
        // would be undefined.
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
};

Pcg32& gen() {
    static Pcg32 g;
    return g;
}

Pcg32& ioGen() {
    static Pcg32 g;
    return g;
}

void seedPcg(Pcg32& g, uint64_t seed, uint64_t stream) {
    g.seed = seed;
    g.state = 0;
    g.inc = (stream << 1u) | 1u;
    g.next();
    g.state += 0x853c49e6748fea9bULL ^ seed;
    g.next();
}

// The high word of draw * span is the offset and the low word decides rejection. For span 6 the
// threshold is 2^32 mod 6 = 4: draw 0x80000001 gives high 3, low 6 and returns min + 3, while
// 0x80000000 gives low 0 and is redrawn.
int rangeOf(Pcg32& g, int min, int max) {
    if (max <= min) return min;
    auto span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Lemire's multiply-shift with rejection: unbiased.
    uint64_t m = static_cast<uint64_t>(g.next()) * span;
    auto low = static_cast<uint32_t>(m);
    if (low < span) {
        auto threshold = static_cast<uint32_t>((0x100000000ULL - span) % span);
        while (low < threshold) {
            m = static_cast<uint64_t>(g.next()) * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(min + static_cast<int64_t>(m >> 32));
}

}  // namespace

void Random::initState(uint64_t seed) {
    seedPcg(gen(), seed, seed);
    // Another increment gives an independent sequence from the same seed.
    seedPcg(ioGen(), seed, seed ^ 0x9e3779b97f4a7c15ULL);
}

uint64_t Random::seed() { return gen().seed; }
uint32_t Random::next() { return gen().next(); }

int Random::range(int min, int max) { return rangeOf(gen(), min, max); }

int Random::ioRange(int min, int max) { return rangeOf(ioGen(), min, max); }

float Random::value() {
    // 24 random bits over 2^24 - 1 so both 0 and 1 are reachable.
    return static_cast<float>(gen().next() >> 8) / 16777215.0f;
}

float Random::range(float a, float b) {
    float t = value();
    float r = a + (b - a) * t;
    // Guard the ends against rounding.
    float lo = a < b ? a : b, hi = a < b ? b : a;
    return r < lo ? lo : (r > hi ? hi : r);
}

}  // namespace engine::core
