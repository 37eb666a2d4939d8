#pragma once
// The separation pass's arithmetic, four candidates at a time. Candidates are laid out as
// structure-of-arrays in cell order (see NavAgentGrid), so the four are read from consecutive
// memory. First, which of them lie within reach of an agent and are at least as important as
// it (mask); then, for a block with any such neighbour, each one's push away from it and
// whether it holds the agent back at its destination (push). The vector form and the plain one
// do the same IEEE operations in the same order as the one-at-a-time code they replace, so
// they give the same bits on every build; the plain one serves targets without SSE2 (the
// browser).

#include <cmath>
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
    float goalX, goalZ;  // its destination
};

// Candidates in structure-of-arrays form, read at [m, m + 4) (padded past the last one).
struct NeighbourColumns {
    const float *x, *z, *radius, *rank;
    const float *destX, *destZ;
    const uint16_t* flags;
};

// What push() gives per lane of a block: the push away from the neighbour, its weight, and the
// lanes where the two stand on the same spot (no direction; the caller picks one) or where the
// neighbour holds the agent back.
struct NeighbourPush {
    float x[4], z[4];
    float weight[4];
    unsigned sameSpot = 0;
    unsigned holds = 0;
};

// The test with the probe's values held ready for a run of candidates. `gathered`: the flag
// bits of a neighbour that arrived at or waits by its destination.
class NeighbourTest {
public:
    NeighbourTest(const NeighbourColumns& c, const NeighbourProbe& p, uint16_t gathered)
        : c_(c), p_(p), gathered_(gathered) {
        const float gx = p.x - p.goalX, gz = p.z - p.goalZ;
        goalD2_ = gx * gx + gz * gz;
#if defined(__SSE2__)
        x_ = _mm_set1_ps(p.x);
        z_ = _mm_set1_ps(p.z);
        radius_ = _mm_set1_ps(p.radius);
        range_ = _mm_set1_ps(p.range);
        rank_ = _mm_set1_ps(p.rank);
#endif
    }

    // Bit j is set when candidate m + j is within reach (d² < reach², as !(d² >= reach²)) and
    // its rank is at most the probe's.
    unsigned mask(uint32_t m) const {
#if defined(__SSE2__)
        const __m128 dx = _mm_sub_ps(x_, _mm_loadu_ps(c_.x + m));
        const __m128 dz = _mm_sub_ps(z_, _mm_loadu_ps(c_.z + m));
        const __m128 reach = _mm_mul_ps(_mm_add_ps(radius_, _mm_loadu_ps(c_.radius + m)), range_);
        const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz));
        const __m128 within = _mm_cmpnge_ps(d2, _mm_mul_ps(reach, reach));
        const __m128 ranked = _mm_cmple_ps(_mm_loadu_ps(c_.rank + m), rank_);
        return unsigned(_mm_movemask_ps(_mm_and_ps(within, ranked)));
#else
        return maskOneByOne(m);
#endif
    }

    // mask(), a candidate at a time (what builds without SSE2 run).
    unsigned maskOneByOne(uint32_t m) const {
        unsigned bits = 0;
        for (unsigned j = 0; j < 4; ++j) {
            const float dx = p_.x - c_.x[m + j], dz = p_.z - c_.z[m + j];
            const float reach = (p_.radius + c_.radius[m + j]) * p_.range;
            const float d2 = dx * dx + dz * dz;
            if (!(d2 >= reach * reach) && c_.rank[m + j] <= p_.rank) bits |= 1u << j;
        }
        return bits;
    }

    // For the block at m: per lane, the unit direction away from the candidate
    // times (1 - d / reach); and whether it is bound for the same place and nearer to it, and
    // arrived or waits there, or the probe's goal is within reach (it then holds the probe
    // back; worked out only when `withHolds`, else left 0). Lanes outside the mask hold
    // whatever their values give.
    void push(uint32_t m, NeighbourPush& out, bool withHolds = true) const {
#if defined(__SSE2__)
        const __m128 dx = _mm_sub_ps(x_, _mm_loadu_ps(c_.x + m));
        const __m128 dz = _mm_sub_ps(z_, _mm_loadu_ps(c_.z + m));
        const __m128 reach = _mm_mul_ps(_mm_add_ps(radius_, _mm_loadu_ps(c_.radius + m)), range_);
        const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz)));
        const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), d);
        const __m128 weight = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_div_ps(d, reach));
        _mm_storeu_ps(out.x, _mm_mul_ps(_mm_mul_ps(dx, inv), weight));
        _mm_storeu_ps(out.z, _mm_mul_ps(_mm_mul_ps(dz, inv), weight));
        _mm_storeu_ps(out.weight, weight);
        out.sameSpot = unsigned(_mm_movemask_ps(_mm_cmplt_ps(d, _mm_set1_ps(1e-4f))));
        out.holds = 0;
        if (!withHolds) return;
        const __m128 goalX = _mm_set1_ps(p_.goalX), goalZ = _mm_set1_ps(p_.goalZ);
        const __m128 ox = _mm_sub_ps(_mm_loadu_ps(c_.destX + m), goalX);
        const __m128 oz = _mm_sub_ps(_mm_loadu_ps(c_.destZ + m), goalZ);
        const __m128 reach2 = _mm_mul_ps(reach, reach);
        const __m128 sameGoal = _mm_cmplt_ps(_mm_add_ps(_mm_mul_ps(ox, ox), _mm_mul_ps(oz, oz)), reach2);
        const __m128 nx = _mm_sub_ps(_mm_loadu_ps(c_.x + m), goalX);
        const __m128 nz = _mm_sub_ps(_mm_loadu_ps(c_.z + m), goalZ);
        const __m128 goalD2 = _mm_set1_ps(goalD2_);
        const __m128 nearer = _mm_cmplt_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(nz, nz)), goalD2);
        // The four flags widened to 32-bit lanes: those gathered there, or a goal within reach.
        const __m128i flags = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c_.flags + m)),
                                                 _mm_setzero_si128());
        const __m128i idle = _mm_cmpeq_epi32(_mm_and_si128(flags, _mm_set1_epi32(gathered_)), _mm_setzero_si128());
        const __m128 behind = _mm_or_ps(_mm_andnot_ps(_mm_castsi128_ps(idle), sameGoal), _mm_cmplt_ps(goalD2, reach2));
        out.holds = unsigned(_mm_movemask_ps(_mm_and_ps(_mm_and_ps(sameGoal, nearer), behind)));
#else
        out.sameSpot = 0;
        out.holds = 0;
        for (unsigned j = 0; j < 4; ++j) lane(m + j, j, out, withHolds);
#endif
    }

    // The same for candidate i alone, into lane j of out (its bits of sameSpot and holds set,
    // not cleared).
    void lane(uint32_t i, unsigned j, NeighbourPush& out, bool withHolds = true) const {
        const float dx = p_.x - c_.x[i], dz = p_.z - c_.z[i];
        const float reach = (p_.radius + c_.radius[i]) * p_.range;
        const float d = std::sqrt(dx * dx + dz * dz);
        const float inv = 1.0f / d;
        const float weight = 1.0f - d / reach;
        out.x[j] = (dx * inv) * weight;
        out.z[j] = (dz * inv) * weight;
        out.weight[j] = weight;
        if (d < 1e-4f) out.sameSpot |= 1u << j;
        if (!withHolds) return;
        const float reach2 = reach * reach;
        const float ox = c_.destX[i] - p_.goalX, oz = c_.destZ[i] - p_.goalZ;
        if (ox * ox + oz * oz < reach2) {
            const float nx = c_.x[i] - p_.goalX, nz = c_.z[i] - p_.goalZ;
            if (nx * nx + nz * nz < goalD2_ && ((c_.flags[i] & gathered_) || goalD2_ < reach2)) out.holds |= 1u << j;
        }
    }

private:
    NeighbourColumns c_;
    NeighbourProbe p_;
    uint16_t gathered_;
    float goalD2_;
#if defined(__SSE2__)
    __m128 x_, z_, radius_, range_, rank_;
#endif
};

}  // namespace engine::nav
