/*
 * Turns ground rectangles and boxes into a tiled Detour mesh. build() checks the settings,
 * collects triangles, solids and bounds, and sizes the tile grid; TiledBuild then runs the Recast
 * steps for one tile at a time, from voxels through regions and contours to polygons. Tiles are
 * built on several threads, which share the read-only TiledBuild and a counter that deals out tile
 * indices. After the threads are joined, the calling thread alone adds the results to the Detour
 * mesh. The first error in tile order discards the whole mesh.
 */
#include "engine/nav/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/StableMath.h"

namespace engine::nav {

namespace {

using core::Debug;

// Keeps Recast's own error messages so a failed tile can say why.
class BuildContext : public rcContext {
public:
    // The base class starts with logging and timers on; only the log is wanted here.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::vector<std::string> errors;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int) override {
        if (category == RC_LOG_ERROR) errors.emplace_back(msg);
    }
};

// These deleters let unique_ptr release Recast's objects through Recast's own free functions, so
// each early return in buildTile cleans up what was allocated so far.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Corners of a rectangle of half extents (hx, hz) about centre (x, z), turned by yaw about +y:
// local +x maps to (cos, 0, -sin), local +z to (sin, 0, cos). Written as x, y, z triples.
void rectangleCorners(const Vec3& center, float hx, float hz, float yawDegrees, float y, float* out) {
    const float yaw = yawDegrees * core::kDeg2Rad;
    float s, c;
    core::stable::sincos(yaw, s, c);
    // The corners go round the rectangle, so neighbours in the array share an edge. The triangle
    // lists and rcMarkConvexPolyArea depend on that order.
    const float lx[4] = {-hx, hx, hx, -hx};
    const float lz[4] = {-hz, -hz, hz, hz};
    for (int i = 0; i < 4; ++i) {
        out[i * 3 + 0] = center.x + lx[i] * c + lz[i] * s;
        out[i * 3 + 1] = y;
        out[i * 3 + 2] = center.z - lx[i] * s + lz[i] * c;
    }
}

// A box reduced to what the build needs: its footprint corners (x, y, z triples for Recast),
// its vertical span and its horizontal bounds.
struct Solid {
    float corners[12];
    float ymin, ymax;
    float minX, maxX, minZ, maxZ;
};

Solid makeSolid(const NavBox& b) {
    Solid s{};
    s.ymin = b.center.y - b.size.y * 0.5f;
    s.ymax = b.center.y + b.size.y * 0.5f;
    rectangleCorners(b.center, b.size.x * 0.5f, b.size.z * 0.5f, b.yawDegrees, s.ymin, s.corners);
    // The bounds come from the turned corners, not from size. A box of 10 by 2 turned by 90
    // degrees spans 2 along x and 10 along z.
    s.minX = s.maxX = s.corners[0];
    s.minZ = s.maxZ = s.corners[2];
    for (int i = 1; i < 4; ++i) {
        s.minX = std::min(s.minX, s.corners[i * 3]);
        s.maxX = std::max(s.maxX, s.corners[i * 3]);
        s.minZ = std::min(s.minZ, s.corners[i * 3 + 2]);
        s.maxZ = std::max(s.maxZ, s.corners[i * 3 + 2]);
    }
    return s;
}

// One tile's outcome. Null data with an empty error means a tile without walkable ground, which is
// valid. The struct has no destructor: whoever holds data must pass it to the mesh or call dtFree.
struct TileData {
    unsigned char* data = nullptr;
    int size = 0;
    std::string error;
};

// Holds the input and the derived grid values for all tiles. Nothing changes after construction
// and buildTile keeps its working state in locals, so several threads may call it on one object.
class TiledBuild {
public:
    TiledBuild(const NavBuildSettings& s, std::vector<float> groundVerts, std::vector<int> groundTris,
               std::vector<Solid> solids, const float* bmin, const float* bmax)
        : settings_(s), groundVerts_(std::move(groundVerts)), groundTris_(std::move(groundTris)),
          solids_(std::move(solids)) {
        std::copy(bmin, bmin + 3, bmin_);
        std::copy(bmax, bmax + 3, bmax_);
        // With the default radius of 0.5, cells are 0.25 wide and, by the next line, 0.125 high.
        // The clamp keeps a very thin or very wide agent from producing extreme cell sizes.
        cs_ = s.cellSize > 0 ? s.cellSize : std::clamp(s.agent.radius * 0.5f, 0.05f, 1.0f);
        ch_ = s.cellHeight > 0 ? s.cellHeight : cs_ * 0.5f;
        // Height and radius round up and climb rounds down, so voxel rounding never lets an agent
        // through where its real size would not fit. The defaults give ceil(2 / 0.125) = 16,
        // floor(0.4 / 0.125) = 3 and ceil(0.5 / 0.25) = 2 cells.
        walkableHeight_ = int(std::ceil(s.agent.height / ch_));
        walkableClimb_ = int(std::floor(s.agent.maxClimb / ch_));
        walkableRadius_ = int(std::ceil(s.agent.radius / cs_));
        // The margin must exceed the erosion radius, or the cut at a tile's edge would be eroded
        // like a wall and neighbouring tiles would not meet.
        border_ = walkableRadius_ + 3;
        tileWorld_ = float(s.tileSize) * cs_;
        // Rounded up so that the last tile covers the remainder: 100 m of ground with 32 m tiles
        // needs 4 tiles, not 3.
        tilesX_ = std::max(1, int(std::ceil((bmax_[0] - bmin_[0]) / tileWorld_)));
        tilesZ_ = std::max(1, int(std::ceil((bmax_[2] - bmin_[2]) / tileWorld_)));
        // Ground triangles are marked walkable directly, one area for every three indices; no
        // slope test is applied to them.
        groundAreas_.assign(groundTris_.size() / 3, RC_WALKABLE_AREA);
    }

    float tileWorld() const { return tileWorld_; }
    int tilesX() const { return tilesX_; }
    int tilesZ() const { return tilesZ_; }

    TileData buildTile(int tx, int tz) const {
        TileData out;
        BuildContext ctx;
        rcConfig cfg{};
        cfg.cs = cs_;
        cfg.ch = ch_;
        cfg.walkableSlopeAngle = settings_.maxSlopeDegrees;
        cfg.walkableHeight = walkableHeight_;
        cfg.walkableClimb = walkableClimb_;
        cfg.walkableRadius = walkableRadius_;
        cfg.maxEdgeLen = int(settings_.maxEdgeLength / cs_);
        cfg.maxSimplificationError = settings_.maxEdgeError;
        // The setting is a side length in cells, while Recast wants an area: 8 becomes 64 cells.
        cfg.minRegionArea = int(settings_.minRegionArea * settings_.minRegionArea);
        cfg.mergeRegionArea = int(settings_.mergeRegionArea * settings_.mergeRegionArea);
        cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
        cfg.tileSize = settings_.tileSize;
        cfg.borderSize = border_;
        cfg.width = cfg.tileSize + cfg.borderSize * 2;
        cfg.height = cfg.tileSize + cfg.borderSize * 2;
        cfg.detailSampleDist = cs_ * 6.0f;
        cfg.detailSampleMaxError = ch_;
        // The tile's box grows by the border on each side, so it overlaps its neighbours. With
        // 0.25 cells, 32 m tiles and a border of 5, tile 1 runs from 30.75 to 65.25 past the
        // origin: 34.5 m, or the 138 cells of cfg.width.
        cfg.bmin[0] = bmin_[0] + float(tx) * tileWorld_ - float(cfg.borderSize) * cs_;
        cfg.bmin[1] = bmin_[1];
        cfg.bmin[2] = bmin_[2] + float(tz) * tileWorld_ - float(cfg.borderSize) * cs_;
        cfg.bmax[0] = bmin_[0] + float(tx + 1) * tileWorld_ + float(cfg.borderSize) * cs_;
        cfg.bmax[1] = bmax_[1];
        cfg.bmax[2] = bmin_[2] + float(tz + 1) * tileWorld_ + float(cfg.borderSize) * cs_;

        // Reports the failed step and the first error Recast logged, if there is one. No tile data
        // exists yet at any point that calls this, so nothing has to be freed.
        auto fail = [&](const char* step) {
            out.error = std::string(step);
            if (!ctx.errors.empty()) out.error += ": " + ctx.errors.front();
            return out;
        };

        std::unique_ptr<rcHeightfield, HeightfieldDeleter> hf(rcAllocHeightfield());
        if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
            return fail("heightfield");
        // Ground first: where a box span later covers a ground span, the box's taller top keeps
        // its non-walkable area.
        if (!rcRasterizeTriangles(&ctx, groundVerts_.data(), int(groundVerts_.size() / 3), groundTris_.data(),
                                  groundAreas_.data(), int(groundAreas_.size()), *hf, cfg.walkableClimb))
            return fail("rasterise ground");
        // Remembers the boxes that touch this tile, border included, for the area marking further
        // down.
        std::vector<const Solid*> local;
        for (const Solid& s : solids_) {
            if (s.maxX < cfg.bmin[0] || s.minX > cfg.bmax[0] || s.maxZ < cfg.bmin[2] || s.minZ > cfg.bmax[2])
                continue;
            local.push_back(&s);
            // Vertices 0 to 3 are the footprint at the bottom and 4 to 7 the same corners at the
            // top, so vertex i + 4 lies straight above vertex i. The index table relies on this.
            float v[24];
            for (int i = 0; i < 4; ++i) {
                v[i * 3 + 0] = v[12 + i * 3 + 0] = s.corners[i * 3 + 0];
                v[i * 3 + 1] = s.ymin;
                v[12 + i * 3 + 1] = s.ymax;
                v[i * 3 + 2] = v[12 + i * 3 + 2] = s.corners[i * 3 + 2];
            }
            static const int tris[] = {4, 5, 6, 4, 6, 7,                          // top
                                       0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5,        // sides
                                       2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
            static const unsigned char areas[10] = {};  // RC_NULL_AREA
            if (!rcRasterizeTriangles(&ctx, v, 8, tris, areas, 10, *hf, cfg.walkableClimb))
                return fail("rasterise boxes");
        }
        // Only the clearance filter: ledges (a ground's edge, a step between grounds) leave spans
        // unconnected, which erosion already treats as walls, and no box top is walkable.
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

        std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
        if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
            return fail("compact heightfield");
        // The compact field has taken over what is needed, so the larger voxel field is released
        // before the next steps allocate.
        hf.reset();
        // The ground inside a box is still open to the sky in the heightfield (only the walls
        // and the roof were rasterised): close every floor an agent standing on it would share
        // with the box. Erosion then keeps agents a radius away from the walls.
        for (const Solid* s : local)
            rcMarkConvexPolyArea(&ctx, s->corners, 4, s->ymin - settings_.agent.height, s->ymax, RC_NULL_AREA, *chf);
        // Must follow the marking above: erosion works inward from non-walkable cells, so a box
        // marked later would get no clearance around it.
        if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("erode");
        // rcBuildRegions grows its regions from this distance field, so it has to be built first.
        if (!rcBuildDistanceField(&ctx, *chf)) return fail("distance field");
        if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
            return fail("regions");

        std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
        if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
            return fail("contours");
        // Data stays null and the error empty, which build() takes as an empty tile and skips.
        if (cset->nconts == 0) return out;  // nothing walkable in this tile
        std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
        if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return fail("polygon mesh");
        std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
        if (!dmesh ||
            !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
            return fail("detail mesh");
        if (pmesh->npolys == 0) return out;
        // Detour stores vertex indices in 16 bits and refuses this many. Checking here gives a
        // message that says what to change.
        if (pmesh->nverts >= 0xffff) return fail("too many vertices in one tile (lower tileSize)");
        for (int i = 0; i < pmesh->npolys; ++i)
            pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kNavPolyWalkable : 0;

        // The parameters only point into pmesh and dmesh, which must stay alive until
        // dtCreateNavMeshData has packed them into its own buffer.
        dtNavMeshCreateParams p{};
        p.verts = pmesh->verts;
        p.vertCount = pmesh->nverts;
        p.polys = pmesh->polys;
        p.polyAreas = pmesh->areas;
        p.polyFlags = pmesh->flags;
        p.polyCount = pmesh->npolys;
        p.nvp = pmesh->nvp;
        p.detailMeshes = dmesh->meshes;
        p.detailVerts = dmesh->verts;
        p.detailVertsCount = dmesh->nverts;
        p.detailTris = dmesh->tris;
        p.detailTriCount = dmesh->ntris;
        p.walkableHeight = settings_.agent.height;
        p.walkableRadius = settings_.agent.radius;
        p.walkableClimb = settings_.agent.maxClimb;
        // Detour's second tile axis is world z, hence tz goes into tileY. These must agree with
        // the bounds computed from tx and tz above.
        p.tileX = tx;
        p.tileY = tz;
        p.tileLayer = 0;
        rcVcopy(p.bmin, pmesh->bmin);
        rcVcopy(p.bmax, pmesh->bmax);
        p.cs = cfg.cs;
        p.ch = cfg.ch;
        // Detour 1.5.1 sizes the tree for twice the polygons but fills fewer nodes; the zeroed
        // rest reads as a leaf for polygon 0 at the tile's corner and turns up in queries far
        // from it. Tiles hold few polygons, so the linear scan costs little.
        p.buildBvTree = false;
        if (!dtCreateNavMeshData(&p, &out.data, &out.size)) return fail("Detour tile data");
        return out;
    }

private:
    NavBuildSettings settings_;
    std::vector<float> groundVerts_;
    std::vector<int> groundTris_;
    std::vector<unsigned char> groundAreas_;
    std::vector<Solid> solids_;
    float bmin_[3], bmax_[3];
    float cs_, ch_, tileWorld_;
    int walkableHeight_, walkableClimb_, walkableRadius_, border_;
    int tilesX_, tilesZ_;
};

// Returns the reason for a refusal, or an empty string. The comparisons are negated so that NaN,
// which fails every comparison, is refused too.
std::string validate(const NavBuildSettings& s) {
    const auto& a = s.agent;
    if (!(a.radius > 0) || !(a.height > 0) || !(a.maxClimb >= 0))
        return "agent radius and height must be positive, its climb not negative";
    if (!(s.maxSlopeDegrees > 0 && s.maxSlopeDegrees < 90)) return "maxSlopeDegrees must lie in (0, 90)";
    if (!(s.cellSize >= 0) || !(s.cellHeight >= 0)) return "cellSize and cellHeight must not be negative";
    if (s.tileSize < 16 || s.tileSize > 1024) return "tileSize must lie in [16, 1024]";
    return {};
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Smallest power of two not below v: 16 stays 16 and 17 becomes 32. Zero gives 1.
unsigned int nextPow2(unsigned int v) {
    unsigned int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Rounds down, so it is exact only for powers of two; the caller passes the result of nextPow2. 32
// gives 5.
int log2i(unsigned int v) {
    int r = 0;
    while (v > 1) {
        v >>= 1;
        ++r;
    }
    return r;
}

}  // namespace

std::unique_ptr<NavMesh> NavMeshBuilder::build(const NavGeometry& geometry, const NavBuildSettings& settings) {
    const auto started = std::chrono::steady_clock::now();
    if (std::string why = validate(settings); !why.empty()) {
        Debug::logError("NavMeshBuilder: " + why);
        return nullptr;
    }

    std::vector<float> verts;
    std::vector<int> tris;
    // Starts inverted so that the first ground accepted sets each bound. They stay inverted if no
    // ground is usable, but then the function returns before using them.
    float bmin[3] = {1e30f, 1e30f, 1e30f}, bmax[3] = {-1e30f, -1e30f, -1e30f};
    for (const NavGround& g : geometry.grounds) {
        if (!(g.size.x > 0 && g.size.y > 0) || !finite(g.center) || !std::isfinite(g.yawDegrees)) {
            Debug::logWarning("NavMeshBuilder: ignoring a ground rectangle without area or place");
            continue;
        }
        // Index of this rectangle's first vertex. Taken before the insert, it shifts the two
        // triangles to their own four corners.
        const int base = int(verts.size() / 3);
        float corners[12];
        rectangleCorners(g.center, g.size.x * 0.5f, g.size.y * 0.5f, g.yawDegrees, g.center.y, corners);
        verts.insert(verts.end(), corners, corners + 12);
        tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        for (int i = 0; i < 4; ++i) {
            bmin[0] = std::min(bmin[0], corners[i * 3]);
            bmax[0] = std::max(bmax[0], corners[i * 3]);
            bmin[2] = std::min(bmin[2], corners[i * 3 + 2]);
            bmax[2] = std::max(bmax[2], corners[i * 3 + 2]);
        }
        bmin[1] = std::min(bmin[1], g.center.y);
        bmax[1] = std::max(bmax[1], g.center.y);
    }
    if (tris.empty()) {
        Debug::logError("NavMeshBuilder: no ground to build a navigation mesh on");
        return nullptr;
    }
    std::vector<Solid> solids;
    solids.reserve(geometry.boxes.size());
    int skipped = 0;
    for (const NavBox& b : geometry.boxes) {
        if (!(b.size.x > 0 && b.size.y > 0 && b.size.z > 0) || !finite(b.center) || !std::isfinite(b.yawDegrees)) {
            ++skipped;
            continue;
        }
        solids.push_back(makeSolid(b));
        // Boxes raise only the top of the bounds. The grid's horizontal extent comes from the
        // ground alone, so a box standing beyond it adds no tiles.
        bmax[1] = std::max(bmax[1], solids.back().ymax);
    }
    if (skipped)
        Debug::logWarning("NavMeshBuilder: ignoring " + std::to_string(skipped) + " box(es) without volume or place");
    // Puts the grid's floor below the lowest ground, and the next line leaves an agent's height
    // above the highest ground or roof.
    bmin[1] -= 1.0f;
    bmax[1] += settings.agent.height;

    TiledBuild tb(settings, std::move(verts), std::move(tris), std::move(solids), bmin, bmax);
    const int tileCount = tb.tilesX() * tb.tilesZ();
    // Tile and polygon indices share 22 bits of Detour's 32-bit reference; the rest is a salt that
    // exposes stale references. Sixteen tiles take 4 bits, leaving 18, or 262144 polygons per
    // tile. At the limit of 14 tile bits, 8 remain for 256 polygons.
    const unsigned int tileBits = unsigned(log2i(nextPow2(unsigned(tileCount))));
    if (tileBits > 14) {
        Debug::logError("NavMeshBuilder: " + std::to_string(tileCount) +
                        " tiles is more than a mesh can address; raise tileSize or cellSize");
        return nullptr;
    }
    dtNavMeshParams params{};
    // Must be the same corner that TiledBuild counts its tiles from, or tiles would be filed under
    // the wrong grid cells.
    rcVcopy(params.orig, bmin);
    params.tileWidth = tb.tileWorld();
    params.tileHeight = tb.tileWorld();
    params.maxTiles = int(1u << tileBits);
    params.maxPolys = int(1u << (22 - tileBits));
    dtNavMesh* detour = dtAllocNavMesh();
    if (!detour || dtStatusFailed(detour->init(&params))) {
        dtFreeNavMesh(detour);
        Debug::logError("NavMeshBuilder: Detour refused the mesh parameters");
        return nullptr;
    }
    // From here the NavMesh owns detour, so the later error returns release it without an explicit
    // free.
    auto mesh = std::make_unique<NavMesh>(detour, settings.agent, Vec3(bmin[0], bmin[1], bmin[2]),
                                          Vec3(bmax[0], bmax[1], bmax[2]));

    // One slot per tile, sized before the threads start. Each thread writes only the slots whose
    // index it drew, so no lock is needed.
    std::vector<TileData> tiles(static_cast<size_t>(tileCount));
    // hardware_concurrency may return 0 when the count is unknown, which the clamp raises to 1.
    // More threads than tiles would find nothing to do.
    const int threads = std::clamp(settings.threads > 0 ? settings.threads : int(std::thread::hardware_concurrency()),
                                   1, std::max(1, tileCount));
    std::atomic<int> next{0};
    auto work = [&] {
        // The atomic increment gives each index to one thread, and a thread that finishes early
        // simply draws the next. Indices run along x first: on a grid 4 tiles wide, index 6 is
        // tile (2, 1).
        for (int i = next++; i < tileCount; i = next++) tiles[size_t(i)] = tb.buildTile(i % tb.tilesX(), i / tb.tilesX());
    };
    std::vector<std::thread> helpers;
    // Counts from 1 because the calling thread runs work() too.
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no threads on this platform: this one builds the rest
        }
    }
    work();
    // The slots may be read only after every helper has finished; the helpers also refer to locals
    // of this function.
    for (auto& t : helpers) t.join();

    std::string error;
    // Adding in index order on one thread makes the mesh's layout and the reported error
    // independent of which thread finished first.
    for (size_t i = 0; i < tiles.size(); ++i) {
        TileData& t = tiles[i];
        if (error.empty() && !t.error.empty()) error = "tile " + std::to_string(i) + ": " + t.error;
        if (!t.data) continue;
        // After an error the loop keeps going, because the remaining tiles still hold buffers that
        // nothing else would free.
        if (!error.empty()) {
            dtFree(t.data);
        } else if (dtStatusFailed(detour->addTile(t.data, t.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            // DT_TILE_FREE_DATA hands the buffer to the mesh only when addTile succeeds; on
            // failure it is still ours.
            dtFree(t.data);
            error = "tile " + std::to_string(i) + " does not fit the mesh";
        }
    }
    // Returning destroys the mesh along with the tiles already added, so a caller never receives
    // one with holes.
    if (!error.empty()) {
        Debug::logError("NavMeshBuilder: " + error);
        return nullptr;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    char line[160];
    std::snprintf(line, sizeof line, "NavMeshBuilder: %d tiles, %d polygons over %.0f x %.0f m in %.0f ms",
                  mesh->tileCount(), mesh->polyCount(), double(bmax[0] - bmin[0]), double(bmax[2] - bmin[2]), ms);
    Debug::log(line);
    return mesh;
}

}  // namespace engine::nav
