#pragma once
// Reverse shortest-path trees over the polygons of a navigation mesh. A tree rooted at a
// destination tells every polygon which neighbour leads toward it, so any number of agents
// bound for that destination get their way by walking parent links instead of searching.
//
// NavPolyIndex numbers the mesh's polygons densely and keeps what the hot loops ask of a
// polygon (is a point inside it, how high is the ground there) without Detour's look-ups.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

class dtNavMesh;
class dtQueryFilter;
struct dtMeshTile;
struct dtPoly;

namespace engine::nav {

using core::Vec3;

class NavPolyIndex {
public:
    static constexpr uint32_t kNone = 0xffffffffu;

    void build(const dtNavMesh& mesh);
    void clear();
    uint32_t size() const { return uint32_t(refs_.size()); }
    const dtNavMesh* mesh() const { return mesh_; }

    // Dense index of a polygon reference, kNone when it is not one of the mesh's.
    uint32_t dense(uint32_t ref) const;
    uint32_t ref(uint32_t dense) const { return refs_[dense]; }

    // True when (x, z) lies inside the polygon seen from above (edges included).
    bool contains(uint32_t dense, float x, float z) const;
    // Distance from (x, z) to the nearest edge line of the (convex) polygon seen from above:
    // positive inside, negative outside. A point this far inside may move this far and stay in.
    float clearance(uint32_t dense, float x, float z) const {
        float m = 3.4e38f;
        for (uint32_t k = edgeStart_[dense], e = edgeStart_[dense + 1]; k < e; ++k) {
            const Edge& g = edges_[k];
            m = std::min(m, g.nx * x + g.nz * z + g.c);
        }
        return m;
    }
    // Ground height at (x, z) on a polygon whose surface is one plane; false when it is not
    // planar and Detour's detail mesh must answer.
    bool planeHeight(uint32_t dense, float x, float z, float& y) const {
        const Plane& p = planes_[dense];
        if (!p.planar) return false;
        y = p.a * x + p.b * z + p.c;
        return true;
    }
    // The answer Detour's moveAlongSurface gives when it ends in a direct neighbour of the
    // start polygon: `start` (dense) does not hold `to` (x, z); its neighbours are tried as that
    // search queues them (edge by edge, within its search circle, passing the filter's flags)
    // and the first that holds `to` is returned, which is where the search stops with `to`
    // itself as the result. kNone: none of them holds it, the full search must answer.
    uint32_t neighbourHolding(uint32_t start, const Vec3& from, const Vec3& to, const dtQueryFilter& filter) const;
    // The answer Detour's moveAlongSurface gives when its search ends in the start polygon
    // itself: `to` lies outside `start` (dense) and no neighbour of it that passes the filter is
    // within the search circle, so the search looks no further and ends at the point of
    // start's walls nearest `to` (kSlid, into `result`), or finds nothing when start has no
    // wall (kStuck). kSearch: the search would go on into neighbours, the full search must answer.
    enum class Slide : uint8_t { kSlid, kStuck, kSearch };
    Slide wallSlide(uint32_t start, const Vec3& from, const Vec3& to, const dtQueryFilter& filter, Vec3& result) const;
    // Midpoint of the shared edge through which `from` reaches its neighbour `to`.
    bool portalMid(uint32_t from, uint32_t to, Vec3& mid) const;

    // The straightened way through polygons path[0..n) (dense indices, each the neighbour of
    // the one before) from start to end, as Detour's string pulling finds it, over portals
    // kept here: writes up to maxCorners corners after start; `reachesEnd` says whether the
    // last one written is `end` itself.
    int stringPull(const uint32_t* path, int n, const Vec3& start, const Vec3& end, Vec3* corners, int maxCorners,
                   bool& reachesEnd) const;

private:
    struct Plane {
        float a = 0, b = 0, c = 0;
        bool planar = false;
    };
    struct Edge {
        float nx, nz, c;  // nx * x + nz * z + c: distance to the edge's line, positive inside
    };
    struct Portal {
        uint32_t to;
        Vec3 left, right;  // seen from the polygon the portal leaves
    };
    const Portal* portal(uint32_t from, uint32_t to) const {
        for (uint32_t k = portalStart_[from], e = portalStart_[from + 1]; k < e; ++k)
            if (portals_[k].to == to) return &portals_[k];
        return nullptr;
    }
    const dtNavMesh* mesh_ = nullptr;
    std::vector<uint32_t> portalStart_;  // portals of polygon p: [portalStart_[p], portalStart_[p + 1])
    std::vector<Portal> portals_;
    std::vector<uint32_t> edgeStart_;  // edges of polygon p: [edgeStart_[p], edgeStart_[p + 1])
    std::vector<Edge> edges_;
    std::vector<uint32_t> tileBase_;  // first dense index of each tile slot
    std::vector<uint32_t> refs_;
    std::vector<Plane> planes_;
};

// One tree. Searches run on demand (Dijkstra from the root, in budgeted slices) and a tree
// can be completed and compacted to its parent links alone.
class NavPathTree {
public:
    static constexpr uint32_t kNone = NavPolyIndex::kNone;
    static constexpr uint32_t kRoot = 0xfffffffeu;

    // Starts a new tree at the root polygon (dense index) and point; keeps the buffers.
    void reset(const NavPolyIndex& index, uint32_t root, const Vec3& rootPos);
    uint32_t root() const { return root_; }
    const Vec3& rootPos() const { return rootPos_; }

    // Grows the tree until `target` is settled or the budget (polygons settled) runs out;
    // true once `target` is settled. kNone as target grows it as far as the budget goes.
    bool expand(const NavPolyIndex& index, const dtQueryFilter& filter, uint32_t target, int& budget);
    bool complete() const { return complete_; }
    bool settled(uint32_t p) const {
        return compact_ ? parent_[p] != kNone : (closed_[p] == generation_ && parent_[p] != kNone);
    }
    // Next polygon toward the root (kRoot at the root); only for settled polygons.
    uint32_t parent(uint32_t p) const { return parent_[p]; }
    // Drops the search's working arrays of a complete tree; the parent links stay.
    void compact();
    // Of a compacted tree: every polygon's parent link, kNone where the root cannot be reached.
    bool compacted() const { return compact_; }
    const uint32_t* parents() const { return parent_.data(); }
    size_t bytes() const;

private:
    struct Open {
        float cost;
        uint32_t poly;
    };
    uint32_t root_ = kNone;
    Vec3 rootPos_{0.0f};
    bool complete_ = false, compact_ = false;
    uint32_t generation_ = 0;
    std::vector<uint32_t> parent_;
    std::vector<float> cost_;
    std::vector<Vec3> at_;             // where the way enters the polygon's parent
    std::vector<uint32_t> seen_, closed_;  // generation stamps, so a reset clears nothing
    std::vector<Open> heap_;
};

}  // namespace engine::nav
