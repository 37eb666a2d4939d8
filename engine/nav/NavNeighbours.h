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

// Candidates in structure-of-arrays form, read at [m, m + 4) (padded past the last one).
struct NeighbourColumns {
    const float *x, *z, *radius, *rank;
};

// Bit j is set when candidate m + j is within reach (d² < reach², as !(d² >= reach²)) and its
// rank is at most the probe's.
inline unsigned nearMask4Plain(const NeighbourColumns& c, uint32_t m, const NeighbourProbe& p) {
    unsigned bits = 0;
    for (unsigned j = 0; j < 4; ++j) {
        const float dx = p.x - c.x[m + j], dz = p.z - c.z[m + j];
        const float reach = (p.radius + c.radius[m + j]) * p.range;
        const float d2 = dx * dx + dz * dz;
        if (!(d2 >= reach * reach) && c.rank[m + j] <= p.rank) bits |= 1u << j;
    }
    return bits;
}

// The same test with the probe's values held ready for a run of candidates.
class NeighbourTest {
public:
    NeighbourTest(const NeighbourColumns& c, const NeighbourProbe& p) : c_(c), p_(p) {
#if defined(__SSE2__)
        x_ = _mm_set1_ps(p.x);
        z_ = _mm_set1_ps(p.z);
        radius_ = _mm_set1_ps(p.radius);
        range_ = _mm_set1_ps(p.range);
        rank_ = _mm_set1_ps(p.rank);
#endif
    }
    unsigned mask4(uint32_t m) const {
#if defined(__SSE2__)
        const __m128 dx = _mm_sub_ps(x_, _mm_loadu_ps(c_.x + m));
        const __m128 dz = _mm_sub_ps(z_, _mm_loadu_ps(c_.z + m));
        const __m128 reach = _mm_mul_ps(_mm_add_ps(radius_, _mm_loadu_ps(c_.radius + m)), range_);
        const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz));
        const __m128 within = _mm_cmpnge_ps(d2, _mm_mul_ps(reach, reach));
        const __m128 ranked = _mm_cmple_ps(_mm_loadu_ps(c_.rank + m), rank_);
        return unsigned(_mm_movemask_ps(_mm_and_ps(within, ranked)));
#else
        return nearMask4Plain(c_, m, p_);
#endif
    }

private:
    NeighbourColumns c_;
    NeighbourProbe p_;
#if defined(__SSE2__)
    __m128 x_, z_, radius_, range_, rank_;
#endif
};

}  // namespace engine::nav
