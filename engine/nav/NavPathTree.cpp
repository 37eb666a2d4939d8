/*
 * Numbers the polygons of a Detour mesh densely and grows shortest-path trees over those numbers.
 * NavPolyIndex::build first gives the polygons of loaded tiles their numbers and height planes,
 * then goes over the numbers again for link portals and edge lines. Queries read these tables and
 * the mesh itself, so the mesh must stay alive and unchanged while the index is in use.
 * NavPathTree::reset seeds a root, expand settles polygons cheapest first within a budget and can
 * be called again to go on, and compact drops the search state of a complete tree. A tree must be
 * expanded with the index it was reset with.
 */
#include "engine/nav/NavPathTree.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace engine::nav {

namespace {

// Planar within this (m): the plane answers heights instead of the detail triangles.
constexpr float kPlanarTolerance = 0.01f;

// Vertices are packed x, y, z floats, so vertex 5 starts at float 15.
const float* vert(const dtMeshTile* tile, unsigned short v) { return &tile->verts[size_t(v) * 3]; }

// dtPointInPolygon's test, inline: whether (x, z) of pt lies inside the polygon verts[0..n).
inline bool pointInPolygon(const Vec3& pt, const float* verts, int n) {
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const float* vi = &verts[i * 3];
        const float* vj = &verts[j * 3];
        // Counts edges crossed on the way from pt toward larger x; an odd number means inside. The
        // first condition also keeps the division from a zero z difference, since both ends would
        // then lie on the same side.
        if (((vi[2] > pt.z) != (vj[2] > pt.z)) && (pt.x < (vj[0] - vi[0]) * (pt.z - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            inside = !inside;
    }
    return inside;
}

// dtDistancePtSegSqr2D's arithmetic, inline: the squared distance in xz from pt to the segment
// p-q, and where along it (0..1) the nearest point lies.
inline float distanceToSegmentSq(const float* pt, const float* p, const float* q, float& t) {
    const float pqx = q[0] - p[0];
    const float pqz = q[2] - p[2];
    float dx = pt[0] - p[0];
    float dz = pt[2] - p[2];
    const float d = pqx * pqx + pqz * pqz;
    t = pqx * dx + pqz * dz;
    // A segment of no length leaves t at 0, so the distance is taken to p.
    if (d > 0) t /= d;
    if (t < 0) t = 0;
    else if (t > 1) t = 1;
    dx = p[0] + t * pqx - pt[0];
    dz = p[2] + t * pqz - pt[2];
    return dx * dx + dz * dz;
}

// Reversed, because the standard heap functions keep the largest element on top and the search
// needs the lowest cost there.
bool heapLess(float a, float b) { return a > b; }

}  // namespace

// With mesh_ null, dense() answers kNone for any ref.
void NavPolyIndex::clear() {
    mesh_ = nullptr;
    portalStart_.clear();
    portals_.clear();
    edgeStart_.clear();
    edges_.clear();
    tileBase_.clear();
    refs_.clear();
    planes_.clear();
}

// Fills the tables from scratch. Numbering must be finished before the portals are gathered,
// because a link may lead to a tile that comes later in the order.
void NavPolyIndex::build(const dtNavMesh& mesh) {
    clear();
    mesh_ = &mesh;
    const int maxTiles = mesh.getMaxTiles();
    tileBase_.assign(size_t(std::max(maxTiles, 0)), kNone);
    for (int t = 0; t < maxTiles; ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        if (!tile || !tile->header) continue;
        // Polygons of one tile get consecutive numbers, so dense() only adds the index within the
        // tile to this base. If the first loaded tile has 10 polygons, polygon 3 of the next one
        // is number 13.
        tileBase_[size_t(t)] = uint32_t(refs_.size());
        const dtPolyRef base = mesh.getPolyRefBase(tile);
        for (int p = 0; p < tile->header->polyCount; ++p) {
            refs_.push_back(uint32_t(base | dtPolyRef(p)));
            const dtPoly& poly = tile->polys[p];
            Plane plane;
            if (poly.getType() == DT_POLYTYPE_GROUND && poly.vertCount >= 3) {
                const float* a = vert(tile, poly.verts[0]);
                // Normal from the polygon's area vector, robust to collinear first corners.
                float nx = 0, ny = 0, nz = 0;
                for (int k = 0; k < poly.vertCount; ++k) {
                    const float* u = vert(tile, poly.verts[k]);
                    const float* w = vert(tile, poly.verts[(k + 1) % poly.vertCount]);
                    nx += (u[1] - w[1]) * (u[2] + w[2]);
                    ny += (u[2] - w[2]) * (u[0] + w[0]);
                    nz += (u[0] - w[0]) * (u[1] + w[1]);
                }
                // Solving the plane for y divides by ny, so a polygon with almost no area seen
                // from above keeps the plane as constructed.
                if (std::fabs(ny) > 1e-6f) {
                    // Height form of the plane, y = a * x + b * z + c. A normal along (-1, 2, 0)
                    // gives a = 0.5: half a unit up for each unit of x.
                    plane.a = -nx / ny;
                    plane.b = -nz / ny;
                    // Makes the plane pass through the first corner; the other corners are then
                    // tested against it.
                    plane.c = a[1] - plane.a * a[0] - plane.b * a[2];
                    plane.planar = true;
                    auto off = [&](const float* v) { return std::fabs(plane.a * v[0] + plane.b * v[2] + plane.c - v[1]); };
                    for (int k = 0; k < poly.vertCount && plane.planar; ++k)
                        plane.planar = off(vert(tile, poly.verts[k])) <= kPlanarTolerance;
                    // The detail mesh can have vertices of its own off the polygon's plane. One
                    // beyond the tolerance is enough to reject the plane.
                    if (plane.planar && tile->detailMeshes) {
                        const dtPolyDetail& d = tile->detailMeshes[p];
                        for (int k = 0; k < d.vertCount && plane.planar; ++k)
                            plane.planar = off(&tile->detailVerts[(size_t(d.vertBase) + size_t(k)) * 3]) <= kPlanarTolerance;
                    }
                }
            }
            // Added for each ref, with a usable plane or not, so that planes_ and refs_ share the
            // same index.
            planes_.push_back(plane);
        }
    }
    // Every link's portal, in the form Detour's string pulling uses.
    portalStart_.assign(refs_.size() + 1, 0);
    for (uint32_t d = 0; d < refs_.size(); ++d) {
        // The portals of polygon d are those from portalStart_[d] up to, but not including,
        // portalStart_[d + 1].
        portalStart_[d] = uint32_t(portals_.size());
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        mesh.getTileAndPolyByRefUnsafe(refs_[d], &tile, &poly);
        for (unsigned int l = poly->firstLink; l != DT_NULL_LINK; l = tile->links[l].next) {
            const dtLink& link = tile->links[l];
            const uint32_t to = dense(uint32_t(link.ref));
            // The link leads to no polygon of the index, so there is nothing to number it by.
            if (to == kNone) continue;
            const float* v0 = vert(tile, poly->verts[link.edge]);
            const float* v1 = vert(tile, poly->verts[(link.edge + 1) % poly->vertCount]);
            Vec3 left(v0[0], v0[1], v0[2]), right(v1[0], v1[1], v1[2]);
            // A link across a tile border may cover only part of the edge, stored in bytes: bmin
            // 51 and bmax 204 put the portal's ends at 0.2 and 0.8 of the edge.
            if (link.side != 0xff && (link.bmin != 0 || link.bmax != 255)) {
                // Both full ends are copied first, because left is overwritten before right is
                // worked out from them.
                const Vec3 a = left, b = right;
                left = a + (b - a) * (float(link.bmin) / 255.0f);
                right = a + (b - a) * (float(link.bmax) / 255.0f);
            }
            portals_.push_back({to, left, right});
        }
    }
    // The extra closing entry gives the last polygon's range an end like the others.
    portalStart_[refs_.size()] = uint32_t(portals_.size());
    // Every polygon's edge lines, facing inward (toward its centre).
    edgeStart_.assign(refs_.size() + 1, 0);
    for (uint32_t d = 0; d < refs_.size(); ++d) {
        edgeStart_[d] = uint32_t(edges_.size());
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        mesh.getTileAndPolyByRefUnsafe(refs_[d], &tile, &poly);
        const int n = poly->vertCount;
        if (poly->getType() != DT_POLYTYPE_GROUND || n < 3) {
            edges_.push_back({0.0f, 0.0f, -1.0f});  // not ground: never counted as inside
            continue;
        }
        // The mean of the corners lies inside a convex polygon, so it shows which side of an edge
        // is inward whatever the winding.
        float cx = 0.0f, cz = 0.0f;
        for (int k = 0; k < n; ++k) {
            cx += vert(tile, poly->verts[k])[0];
            cz += vert(tile, poly->verts[k])[2];
        }
        cx /= float(n);
        cz /= float(n);
        for (int k = 0; k < n; ++k) {
            const float* a = vert(tile, poly->verts[k]);
            const float* b = vert(tile, poly->verts[(k + 1) % n]);
            const float dx = b[0] - a[0], dz = b[2] - a[2];
            const float len = std::sqrt(dx * dx + dz * dz);
            // An edge this short has no usable direction, and dividing by its length could blow
            // up.
            if (len < 1e-6f) continue;
            // The normal has unit length, so nx * x + nz * z + c is a signed distance. The edge
            // from (0, 0) to (4, 0) in xz gets (0, 1); a centre at z = -2 gives -2, so the line is
            // flipped to (0, -1).
            Edge e{-dz / len, dx / len, 0.0f};
            e.c = -(e.nx * a[0] + e.nz * a[2]);
            if (e.nx * cx + e.nz * cz + e.c < 0.0f) e = {-e.nx, -e.nz, -e.c};
            edges_.push_back(e);
        }
    }
    edgeStart_[refs_.size()] = uint32_t(edges_.size());
}

namespace {

// Calls f(ref, poly) for each polygon linked across the tile-border edge `edge` of `poly`, in
// link order (the order Detour's searches visit them), until f returns true; true if one did.
template <class F>
bool forEachBorderLink(const dtNavMesh& mesh, const dtMeshTile* tile, const dtPoly* poly, int edge, F&& f) {
    for (unsigned int l = poly->firstLink; l != DT_NULL_LINK; l = tile->links[l].next) {
        const dtLink& link = tile->links[l];
        // The links of all the polygon's edges share one list, so those of other edges are passed
        // over.
        if (link.edge != edge || link.ref == 0) continue;
        const dtMeshTile* nt = nullptr;
        const dtPoly* np = nullptr;
        mesh.getTileAndPolyByRefUnsafe(link.ref, &nt, &np);
        if (f(link.ref, np)) return true;
    }
    return false;
}

// Twice the signed area of the triangle (a, b, c) seen from above, with Detour's sign.
float triArea2D(const Vec3& a, const Vec3& b, const Vec3& c) {
    // With a at the origin, b at z = 1 and c at x = 1 this gives 1; swapping b and c gives -1.
    return (c.x - a.x) * (b.z - a.z) - (b.x - a.x) * (c.z - a.z);
}

bool same2D(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    // Height is ignored: points closer than 1/16384 in xz count as one.
    return dx * dx + dz * dz < (1.0f / 16384.0f) * (1.0f / 16384.0f);
}

float distToSegSq2D(const Vec3& p, const Vec3& a, const Vec3& b) {
    const float abx = b.x - a.x, abz = b.z - a.z;
    const float len2 = abx * abx + abz * abz;
    float t = len2 > 0 ? ((p.x - a.x) * abx + (p.z - a.z) * abz) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = a.x + t * abx - p.x, dz = a.z + t * abz - p.z;
    return dx * dx + dz * dz;
}

}  // namespace

// Walks a funnel along the portals. The apex is the last fixed corner; left and right bound the
// straight ways from it through the portals so far. A portal may only narrow the funnel. When one
// side would cross the other, the side that is crossed becomes a corner and the walk restarts from
// it. Returns the number of corners written, at most maxCorners; reachesEnd tells whether the last
// of them lies at `end`.
int NavPolyIndex::stringPull(const uint32_t* path, int n, const Vec3& start, const Vec3& end, Vec3* corners,
                             int maxCorners, bool& reachesEnd) const {
    reachesEnd = false;
    if (n <= 0 || maxCorners <= 0) return 0;
    int count = 0;
    auto emit = [&](const Vec3& c, bool isEnd) {
        // A repeated corner is not written twice, but it can still mark the last one as the end.
        if (count > 0 && same2D(corners[count - 1], c)) {
            reachesEnd = isEnd;
            return count >= maxCorners;
        }
        if (same2D(c, start) && !isEnd) return false;  // the string starts where the agent stands
        corners[count++] = c;
        reachesEnd = isEnd;
        return count >= maxCorners;
    };
    Vec3 apex = start, left = start, right = start;
    int apexIndex = 0, leftIndex = 0, rightIndex = 0;
    for (int i = 0; i < n; ++i) {
        Vec3 l, r;
        if (i + 1 < n) {
            const Portal* p = portal(path[i], path[i + 1]);
            if (!p) {  // not neighbours: the way ends at the last polygon it reached
                emit(apex, false);
                return count;
            }
            l = p->left;
            r = p->right;
            // Starting right on the first portal: move on to the next.
            if (i == 0 && distToSegSq2D(apex, l, r) < 0.001f * 0.001f) continue;
        } else {
            // The end acts as a portal of no width, which closes the funnel on it.
            l = r = end;
        }
        // Right side.
        if (triArea2D(apex, right, r) <= 0.0f) {
            // A side that still lies on the apex has no direction, so the new point is simply
            // taken. Otherwise it must not have crossed the left side.
            if (same2D(apex, right) || triArea2D(apex, left, r) > 0.0f) {
                right = r;
                rightIndex = i;
            } else {
                apex = left;
                apexIndex = leftIndex;
                if (emit(apex, false)) return count;
                left = right = apex;
                leftIndex = rightIndex = apexIndex;
                // The loop's increment goes on with the portal after the one that gave the corner.
                // Portals already passed beyond it are tested again from the new apex.
                i = apexIndex;
                continue;
            }
        }
        // Left side.
        if (triArea2D(apex, left, l) >= 0.0f) {
            if (same2D(apex, left) || triArea2D(apex, right, l) < 0.0f) {
                left = l;
                leftIndex = i;
            } else {
                apex = right;
                apexIndex = rightIndex;
                if (emit(apex, false)) return count;
                left = right = apex;
                leftIndex = rightIndex = apexIndex;
                i = apexIndex;
                continue;
            }
        }
    }
    emit(end, true);
    return count;
}

// The final comparison with the stored ref rejects one whose salt is out of date, and one whose
// polygon index runs past its tile and lands on another tile's entry.
uint32_t NavPolyIndex::dense(uint32_t ref) const {
    if (!mesh_ || ref == 0) return kNone;
    unsigned int salt = 0, it = 0, ip = 0;
    mesh_->decodePolyId(ref, salt, it, ip);
    if (it >= tileBase_.size() || tileBase_[it] == kNone) return kNone;
    const uint32_t d = tileBase_[it] + ip;
    return d < refs_.size() && refs_[d] == ref ? d : kNone;
}

// Tests xz only, so a polygon on a floor above or below the point holds it too. d must be a valid
// number; it is not checked.
bool NavPolyIndex::contains(uint32_t d, float x, float z) const {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    mesh_->getTileAndPolyByRefUnsafe(refs_[d], &tile, &poly);
    bool inside = false;
    const int n = poly->vertCount;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const float* vi = vert(tile, poly->verts[i]);
        const float* vj = vert(tile, poly->verts[j]);
        if (((vi[2] > z) != (vj[2] > z)) && (x < (vj[0] - vi[0]) * (z - vi[2]) / (vj[2] - vi[2]) + vi[0])) inside = !inside;
    }
    return inside;
}

// Looks one step across the edges of `start` for a ground polygon that holds `to` in xz, visiting
// edges in the order of Detour's own search and within the same circle. kNone means only that no
// direct neighbour qualifies, not that `to` is off the mesh.
uint32_t NavPolyIndex::neighbourHolding(uint32_t start, const Vec3& from, const Vec3& to, const dtQueryFilter& filter) const {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    mesh_->getTileAndPolyByRefUnsafe(refs_[start], &tile, &poly);
    // The search circle as the search works it out.
    float searchPos[3];
    // Passing &from.x as an array relies on Vec3 keeping x, y and z next to each other.
    dtVlerp(searchPos, &from.x, &to.x, 0.5f);
    // Half the step plus a small margin, squared: ends 2 apart give a radius of 1.001.
    const float searchRadSqr = dtSqr(dtVdist(&from.x, &to.x) / 2.0f + 0.001f);
    float verts[DT_VERTS_PER_POLYGON * 3];
    auto holds = [&](dtPolyRef ref) {
        const dtMeshTile* t = nullptr;
        const dtPoly* q = nullptr;
        mesh_->getTileAndPolyByRefUnsafe(ref, &t, &q);
        if (q->getType() != DT_POLYTYPE_GROUND) return false;
        for (int k = 0; k < q->vertCount; ++k) dtVcopy(&verts[k * 3], vert(t, q->verts[k]));
        return pointInPolygon(to, verts, q->vertCount);
    };
    // At least one include flag and no exclude flag: with include 1 and exclude 2, flags 1 pass
    // and flags 3 fail.
    auto passes = [&](const dtPoly* q) { return (q->flags & filter.getIncludeFlags()) && !(q->flags & filter.getExcludeFlags()); };
    const dtPolyRef base = mesh_->getPolyRefBase(tile);
    // j trails i by one, so edge j runs from corner j to corner i and the last edge comes first:
    // 3, 0, 1, 2 for four corners.
    for (int i = 0, j = int(poly->vertCount) - 1; i < int(poly->vertCount); j = i++) {
        if (!poly->neis[j]) continue;  // a wall: no neighbour
        const float* vj = vert(tile, poly->verts[j]);
        const float* vi = vert(tile, poly->verts[i]);
        float t = 0.0f;
        if (distanceToSegmentSq(searchPos, vj, vi, t) > searchRadSqr) continue;  // outside the search circle
        if (poly->neis[j] & DT_EXT_LINK) {
            // A tile border: the links on this edge, in link order.
            dtPolyRef held = 0;
            // held is overwritten at each link, so on success it is the ref the walk stopped at.
            if (forEachBorderLink(*mesh_, tile, poly, j, [&](dtPolyRef ref, const dtPoly* np) {
                    held = ref;
                    return passes(np) && holds(ref);
                }))
                return dense(uint32_t(held));
        } else {
            // A neighbour in the same tile is stored as its index plus one, since 0 stands for a
            // wall: 4 means polygon 3.
            const unsigned int idx = unsigned(poly->neis[j] - 1);
            const dtPolyRef ref = base | dtPolyRef(idx);
            if (passes(&tile->polys[idx]) && holds(ref)) return dense(uint32_t(ref));
        }
    }
    return kNone;
}

// Settles a step that ends against the walls of `start` without a search. kSlid puts the wall
// point nearest to `to` in result; kSearch means the step may end inside this polygon or lead into
// another; kStuck means no wall gave a point. result is written only for kSlid.
NavPolyIndex::Slide NavPolyIndex::wallSlide(uint32_t start, const Vec3& from, const Vec3& to, const dtQueryFilter& filter,
                                            Vec3& result) const {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    mesh_->getTileAndPolyByRefUnsafe(refs_[start], &tile, &poly);
    const int nverts = int(poly->vertCount);
    float verts[DT_VERTS_PER_POLYGON * 3];
    for (int k = 0; k < nverts; ++k) dtVcopy(&verts[k * 3], vert(tile, poly->verts[k]));
    if (pointInPolygon(to, verts, nverts)) return Slide::kSearch;  // the search ends at `to` itself
    // The search circle as the search works it out.
    float searchPos[3];
    dtVlerp(searchPos, &from.x, &to.x, 0.5f);
    const float searchRadSqr = dtSqr(dtVdist(&from.x, &to.x) / 2.0f + 0.001f);
    auto passes = [&](const dtPoly* q) { return (q->flags & filter.getIncludeFlags()) && !(q->flags & filter.getExcludeFlags()); };
    float best[3] = {0.0f, 0.0f, 0.0f};
    float bestDist = FLT_MAX;
    bool found = false;
    // Edge by edge as the search visits them: an edge with no neighbour that passes is a wall,
    // and the nearest point of the walls so far is kept; a neighbour within the circle would
    // be searched next.
    for (int i = 0, j = nverts - 1; i < nverts; j = i++) {
        bool wall = true;
        if (poly->neis[j] & DT_EXT_LINK) {
            // One passing polygon across the border opens the whole edge, even if its link covers
            // only part of it.
            wall = !forEachBorderLink(*mesh_, tile, poly, j, [&](dtPolyRef, const dtPoly* np) { return passes(np); });
        } else if (poly->neis[j]) {
            wall = !passes(&tile->polys[poly->neis[j] - 1]);
        }
        const float* vj = &verts[j * 3];
        const float* vi = &verts[i * 3];
        float t = 0.0f;
        // Walls are measured from `to`, the point wanted; open edges from the middle of the step,
        // the centre of the search circle.
        if (wall) {
            const float d = distanceToSegmentSq(&to.x, vj, vi, t);
            // Strictly nearer, so of two walls at the same distance the one visited first is kept.
            if (d < bestDist) {
                dtVlerp(best, vj, vi, t);
                bestDist = d;
                found = true;
            }
        } else if (distanceToSegmentSq(searchPos, vj, vi, t) <= searchRadSqr) {
            return Slide::kSearch;
        }
    }
    if (!found) return Slide::kStuck;
    result = Vec3(best[0], best[1], best[2]);
    return Slide::kSlid;
}

// Uses the first link between the two polygons and leaves mid untouched when there is none. A link
// with bmin 51 and bmax 255 covers 0.2 to 1 of the edge, so mid lies at 0.6.
bool NavPolyIndex::portalMid(uint32_t from, uint32_t to, Vec3& mid) const {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    mesh_->getTileAndPolyByRefUnsafe(refs_[from], &tile, &poly);
    const dtPolyRef target = refs_[to];
    for (unsigned int l = poly->firstLink; l != DT_NULL_LINK; l = tile->links[l].next) {
        const dtLink& link = tile->links[l];
        if (link.ref != target) continue;
        const float* v0 = vert(tile, poly->verts[link.edge]);
        const float* v1 = vert(tile, poly->verts[(link.edge + 1) % poly->vertCount]);
        float t0 = 0.0f, t1 = 1.0f;
        if (link.side != 0xff) {  // part of a tile edge: the link covers [bmin, bmax] of it
            t0 = float(link.bmin) / 255.0f;
            t1 = float(link.bmax) / 255.0f;
        }
        const float t = 0.5f * (t0 + t1);
        mid = Vec3(v0[0] + (v1[0] - v0[0]) * t, v0[1] + (v1[1] - v0[1]) * t, v0[2] + (v1[2] - v0[2]) * t);
        return true;
    }
    return false;
}

// Starts a new tree at `root`. On an index of the same size the arrays are reused: entries count
// only when stamped with the current generation, so raising it discards the old tree without a
// pass over the arrays.
void NavPathTree::reset(const NavPolyIndex& index, uint32_t root, const Vec3& rootPos) {
    const size_t n = index.size();
    // A compacted tree has given up its arrays, and a different polygon count makes them the wrong
    // size.
    if (compact_ || parent_.size() != n) {
        parent_.assign(n, kNone);
        cost_.assign(n, 0.0f);
        at_.assign(n, Vec3(0.0f));
        seen_.assign(n, 0);
        closed_.assign(n, 0);
        generation_ = 0;
        compact_ = false;
    }
    if (++generation_ == 0) {  // wrapped: clear the stamps once
        std::fill(seen_.begin(), seen_.end(), 0);
        std::fill(closed_.begin(), closed_.end(), 0);
        // Generation 0 would match every cleared stamp, so counting resumes at 1.
        generation_ = 1;
    }
    heap_.clear();
    root_ = root;
    rootPos_ = rootPos;
    // A root outside the index gives an empty tree that is complete at once.
    complete_ = root >= n;
    if (complete_) return;
    seen_[root] = generation_;
    cost_[root] = 0.0f;
    parent_[root] = kRoot;
    at_[root] = rootPos;
    heap_.push_back({0.0f, root});
}

// Dijkstra's search over the polygon links. It stops when `target` is settled, the budget is spent
// or nothing is left, and returns whether the target is settled. With kNone as target it grows the
// tree without an early stop and returns false. The budget drops by one for each polygon settled,
// so the caller can share it between trees.
bool NavPathTree::expand(const NavPolyIndex& index, const dtQueryFilter& filter, uint32_t target, int& budget) {
    if (compact_ || complete_) return target != kNone && target < parent_.size() && settled(target);
    if (target != kNone && target < parent_.size() && settled(target)) return true;
    const dtNavMesh& mesh = *index.mesh();
    // Detour's filter test is not exported; its default form is the flag test below.
    auto cmp = [](const Open& a, const Open& b) { return heapLess(a.cost, b.cost) || (a.cost == b.cost && a.poly > b.poly); };
    while (!heap_.empty() && budget > 0) {
        // Among equal costs the lowest polygon number comes out first, which fixes the order of
        // ties.
        std::pop_heap(heap_.begin(), heap_.end(), cmp);
        const Open top = heap_.back();
        heap_.pop_back();
        const uint32_t p = top.poly;
        // A polygon is pushed again when a cheaper way in turns up, and its old entry stays in the
        // heap. Pushed at 9 and later at 7, it settles at 7; the 9 is dropped here without using
        // budget.
        if (closed_[p] == generation_ || top.cost > cost_[p]) continue;  // superseded entry
        // Distances are never negative, so no later entry can beat this cost and it is final.
        closed_[p] = generation_;
        --budget;
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        mesh.getTileAndPolyByRefUnsafe(index.ref(p), &tile, &poly);
        const Vec3 here = at_[p];
        for (unsigned int l = poly->firstLink; l != DT_NULL_LINK; l = tile->links[l].next) {
            const dtLink& link = tile->links[l];
            const uint32_t q = index.dense(uint32_t(link.ref));
            if (q == kNone || closed_[q] == generation_) continue;
            const dtMeshTile* qTile = nullptr;
            const dtPoly* qPoly = nullptr;
            mesh.getTileAndPolyByRefUnsafe(link.ref, &qTile, &qPoly);
            if (qPoly->getType() != DT_POLYTYPE_GROUND || !(qPoly->flags & filter.getIncludeFlags()) || (qPoly->flags & filter.getExcludeFlags())) continue;
            const float* v0 = vert(tile, poly->verts[link.edge]);
            const float* v1 = vert(tile, poly->verts[(link.edge + 1) % poly->vertCount]);
            float t0 = 0.0f, t1 = 1.0f;
            if (link.side != 0xff) {
                t0 = float(link.bmin) / 255.0f;
                t1 = float(link.bmax) / 255.0f;
            }
            const float t = 0.5f * (t0 + t1);
            const Vec3 mid(v0[0] + (v1[0] - v0[0]) * t, v0[1] + (v1[1] - v0[1]) * t, v0[2] + (v1[2] - v0[2]) * t);
            // Distance from the point where the way enters p to the middle of the portal into q:
            // with p at cost 5 and the points 3 apart, q gets 8. The filter's area costs play no
            // part.
            const float cost = cost_[p] + glm::length(mid - here);
            // The cost stored for q may come from an earlier tree, so it is compared only when its
            // stamp is current.
            if (seen_[q] == generation_ && cost >= cost_[q]) continue;
            seen_[q] = generation_;
            cost_[q] = cost;
            parent_[q] = p;
            at_[q] = mid;
            heap_.push_back({cost, q});
            std::push_heap(heap_.begin(), heap_.end(), cmp);
        }
        // Tested after p's links are pushed, so that a later call can go on from a heap that lacks
        // nothing.
        if (p == target) return true;
    }
    // An empty heap means that whatever the filter lets the root reach is settled. A spent budget
    // alone leaves the tree open for another call.
    if (heap_.empty()) complete_ = true;
    return target != kNone && target < parent_.size() && settled(target);
}

// Reduces a complete tree to its parent links. An unfinished one is left alone, because expand
// still needs the arrays dropped here.
void NavPathTree::compact() {
    if (!complete_ || compact_) return;
    // Parents left from earlier trees are told apart only by the stamps, so they must be cleared
    // before the stamps go.
    for (size_t p = 0; p < parent_.size(); ++p)
        if (closed_[p] != generation_) parent_[p] = kNone;
    // Swapping with an empty vector releases the memory, which clear() would not.
    std::vector<float>().swap(cost_);
    std::vector<Vec3>().swap(at_);
    std::vector<uint32_t>().swap(seen_);
    std::vector<uint32_t>().swap(closed_);
    std::vector<Open>().swap(heap_);
    parent_.shrink_to_fit();
    compact_ = true;
}

// Counts capacity, not size, since that is the memory held; a reused heap can be empty and still
// hold some.
size_t NavPathTree::bytes() const {
    return parent_.capacity() * sizeof(uint32_t) + cost_.capacity() * sizeof(float) + at_.capacity() * sizeof(Vec3) +
           (seen_.capacity() + closed_.capacity()) * sizeof(uint32_t) + heap_.capacity() * sizeof(Open);
}

}  // namespace engine::nav
