#pragma once
// The separation pass's first test, four candidates at a time: which neighbours in cell order
// lie within reach of an agent and are at least as important as it. Candidates are laid out as
// structure-of-arrays in cell order (see NavAgentGrid), so the four are read from consecutive
// memory. The vector form and the plain one do the same IEEE operations in the same order and
// give the same bits on every build; the plain one serves targets without SSE2 (the browser).

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::nav {

// What the test reads of the agent whose neighbours are tested.
struct NeighbourProbe {
    float x, z;     // its position
    float radius;
    float range;    // separation range: reach is (radius + theirs) * range
    float rank;     // its avoidance priority; candidates ranked higher (less important) are out
};

// Bit j is set when candidate m + j is within reach (d² < reach², as !(d² >= reach²)) and its
// rank is at most the probe's. Reads x, z, radius and rank at [m, m + 4).
inline unsigned nearMask4Plain(const float* x, const float* z, const float* radius, const float* rank, uint32_t m,
                               const NeighbourProbe& p) {
    unsigned bits = 0;
    for (unsigned j = 0; j < 4; ++j) {
        const float dx = p.x - x[m + j], dz = p.z - z[m + j];
        const float reach = (p.radius + radius[m + j]) * p.range;
        const float d2 = dx * dx + dz * dz;
        if (!(d2 >= reach * reach) && rank[m + j] <= p.rank) bits |= 1u << j;
    }
    return bits;
}

inline unsigned nearMask4(const float* x, const float* z, const float* radius, const float* rank, uint32_t m,
                          const NeighbourProbe& p) {
#if defined(__SSE2__)
    const __m128 dx = _mm_sub_ps(_mm_set1_ps(p.x), _mm_loadu_ps(x + m));
    const __m128 dz = _mm_sub_ps(_mm_set1_ps(p.z), _mm_loadu_ps(z + m));
    const __m128 reach = _mm_mul_ps(_mm_add_ps(_mm_set1_ps(p.radius), _mm_loadu_ps(radius + m)), _mm_set1_ps(p.range));
    const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz));
    const __m128 within = _mm_cmpnge_ps(d2, _mm_mul_ps(reach, reach));
    const __m128 ranked = _mm_cmple_ps(_mm_loadu_ps(rank + m), _mm_set1_ps(p.rank));
    return unsigned(_mm_movemask_ps(_mm_and_ps(within, ranked)));
#else
    return nearMask4Plain(x, z, radius, rank, m, p);
#endif
}

}  // namespace engine::nav
