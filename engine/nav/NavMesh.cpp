/*
 * Saves a Detour navigation mesh as one checksummed byte stream, loads it back, and answers
 * nearest-point lookups on it. serialize() writes a header, the occupied tiles and a closing
 * checksum; deserialize() reads the same fields in the same order, so the two must change
 * together. Loading checks the checksum, version and mesh parameters first, then runs validTile()
 * on each tile before Detour gets a copy of it. The file functions wrap these two and log
 * failures. A NavMesh owns its Detour mesh and the query object bound to it.
 */
#include "engine/nav/NavMesh.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

namespace engine::nav {

// A Detour built with 64-bit references stops here: nearest() would narrow them, and the links
// inside tile data would change size.
static_assert(sizeof(dtPolyRef) == sizeof(uint32_t), "NavPoint stores Detour's 32-bit polygon references");

namespace {

constexpr char kMagic[4] = {'T', 'N', 'A', 'V'};
// The stream holds raw struct copies, so changing the layout of a written struct changes the
// format and needs a new number. deserialize() accepts this value alone.
constexpr uint32_t kVersion = 1;

// FNV-1a: xor in a byte, then multiply, wrapping modulo 2^32. Changing the order or the constants
// makes existing files fail their checksum.
uint32_t fnv1a(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 16777619u;
    }
    return h;
}

class Writer {
public:
    // Appends the object's memory as it lies, host byte order and padding included, so T must be
    // plain data without pointers. An array such as kMagic goes in as its bytes, with no length.
    template <class T>
    void put(const T& v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void putBytes(const uint8_t* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
    std::vector<uint8_t> bytes;
};

// Cursor over borrowed bytes, which must outlive it. pos_ never passes the end, so the
// subtractions below cannot wrap; a failed read moves nothing.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> b) : bytes_(b) {}
    template <class T>
    bool get(T& v) {
        if (bytes_.size() - pos_ < sizeof(T)) return false;
        // Copied rather than cast, since a value may start at any alignment in the stream.
        std::memcpy(&v, bytes_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    const uint8_t* take(size_t n) {
        if (bytes_.size() - pos_ < n) return nullptr;
        const uint8_t* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }
    size_t remaining() const { return bytes_.size() - pos_; }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

// Detour trusts the counts and indices inside tile data; check every one it dereferences so a
// damaged file is refused instead of read out of bounds.
bool validTile(const uint8_t* data, uint32_t size, std::string& why) {
    if (size < sizeof(dtMeshHeader)) {
        why = "tile smaller than its header";
        return false;
    }
    dtMeshHeader h;
    std::memcpy(&h, data, sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) {
        why = "tile is not Detour data of this version";
        return false;
    }
    // Negative counts go first, so the sizes below cannot be negative. The last test subtracts
    // because offMeshBase + offMeshConCount could overflow an int: with 10 polygons and base 8, at
    // most 2 connections pass.
    if (h.polyCount < 0 || h.vertCount < 0 || h.maxLinkCount < 0 || h.detailMeshCount < 0 ||
        h.detailVertCount < 0 || h.detailTriCount < 0 || h.bvNodeCount < 0 || h.offMeshConCount < 0 ||
        h.detailMeshCount > h.polyCount || h.offMeshBase < 0 || h.offMeshBase > h.polyCount ||
        h.offMeshConCount > h.polyCount - h.offMeshBase) {
        why = "tile header has inconsistent counts";
        return false;
    }
    // Section sizes in 64 bits, so huge counts cannot wrap round to a matching total. Each is
    // rounded up to a multiple of four, as 61 becomes 64.
    const int64_t headerSize = dtAlign4(sizeof(dtMeshHeader));
    const int64_t vertsSize = (int64_t(sizeof(float)) * 3 * h.vertCount + 3) & ~int64_t(3);
    const int64_t polysSize = (int64_t(sizeof(dtPoly)) * h.polyCount + 3) & ~int64_t(3);
    const int64_t linksSize = (int64_t(sizeof(dtLink)) * h.maxLinkCount + 3) & ~int64_t(3);
    const int64_t detailMeshesSize = (int64_t(sizeof(dtPolyDetail)) * h.detailMeshCount + 3) & ~int64_t(3);
    const int64_t detailVertsSize = (int64_t(sizeof(float)) * 3 * h.detailVertCount + 3) & ~int64_t(3);
    const int64_t detailTrisSize = (int64_t(4) * h.detailTriCount + 3) & ~int64_t(3);
    const int64_t bvSize = (int64_t(sizeof(dtBVNode)) * h.bvNodeCount + 3) & ~int64_t(3);
    const int64_t offMeshSize = (int64_t(sizeof(dtOffMeshConnection)) * h.offMeshConCount + 3) & ~int64_t(3);
    const int64_t expected = headerSize + vertsSize + polysSize + linksSize + detailMeshesSize + detailVertsSize +
                             detailTrisSize + bvSize + offMeshSize;
    // An exact match is required; from here on every section lies inside the tile's bytes.
    if (expected != int64_t(size)) {
        why = "tile size does not match its header";
        return false;
    }
    // Sections follow one another in the order of the sizes above. Links are only stepped over:
    // Detour rebuilds them when the tile is added.
    const uint8_t* polys = data + headerSize + vertsSize;
    const uint8_t* details = polys + polysSize + linksSize;
    const uint8_t* detailTris = details + detailMeshesSize + detailVertsSize;
    const uint8_t* bvNodes = detailTris + detailTrisSize;
    const uint8_t* offMeshCons = bvNodes + bvSize;
    for (int i = 0; i < h.polyCount; ++i) {
        dtPoly poly;
        std::memcpy(&poly, polys + size_t(i) * sizeof(dtPoly), sizeof poly);
        if (poly.vertCount > DT_VERTS_PER_POLYGON) {
            why = "polygon with too many vertices";
            return false;
        }
        for (int k = 0; k < poly.vertCount; ++k) {
            if (poly.verts[k] >= h.vertCount) {
                why = "polygon vertex index out of range";
                return false;
            }
            // 0 means no neighbour and DT_EXT_LINK marks an edge on the tile border; otherwise the
            // value is the polygon index plus one. With 10 polygons, 10 passes (polygon 9) and 11
            // is refused.
            const unsigned short nei = poly.neis[k];
            if (nei != 0 && !(nei & DT_EXT_LINK) && nei - 1 >= h.polyCount) {
                why = "polygon neighbour index out of range";
                return false;
            }
        }
        // Detail meshes belong to the first detailMeshCount polygons; the rest, such as off-mesh
        // connections, have none.
        if (i >= h.detailMeshCount) continue;
        dtPolyDetail d;
        std::memcpy(&d, details + size_t(i) * sizeof(dtPolyDetail), sizeof d);
        // Widened first: in 32 bits a base of 4294967295 plus a count of 1 would wrap to 0 and
        // pass.
        if (int64_t(d.vertBase) + d.vertCount > h.detailVertCount ||
            int64_t(d.triBase) + d.triCount > h.detailTriCount) {
            why = "detail mesh range out of bounds";
            return false;
        }
        // Detail triangles index the polygon's own vertices first, then its detail vertices.
        for (int t = 0; t < d.triCount; ++t) {
            // Four bytes per triangle: three indices, then flags, which are not an index and go
            // unchecked.
            const uint8_t* tri = detailTris + (size_t(d.triBase) + size_t(t)) * 4;
            for (int k = 0; k < 3; ++k) {
                if (tri[k] >= poly.vertCount + d.vertCount) {
                    why = "detail triangle index out of range";
                    return false;
                }
            }
        }
    }
    for (int i = 0; i < h.bvNodeCount; ++i) {
        dtBVNode n;
        std::memcpy(&n, bvNodes + size_t(i) * sizeof(dtBVNode), sizeof n);
        // A non-negative i is a polygon index; a negative one says how many nodes to skip to leave
        // the subtree. It is negated in 64 bits because the lowest int has no positive
        // counterpart.
        if (n.i >= h.polyCount || -int64_t(n.i) > h.bvNodeCount) {
            why = "bounding volume node out of range";
            return false;
        }
    }
    for (int i = 0; i < h.offMeshConCount; ++i) {
        dtOffMeshConnection c;
        std::memcpy(&c, offMeshCons + size_t(i) * sizeof(dtOffMeshConnection), sizeof c);
        if (c.poly < h.offMeshBase || c.poly >= h.polyCount) {
            why = "off-mesh connection polygon out of range";
            return false;
        }
    }
    return true;
}

}  // namespace

// Takes ownership of mesh. The query keeps a pointer to it, so tiles added later, as deserialize()
// does, are seen without another init.
NavMesh::NavMesh(dtNavMesh* mesh, const NavAgentDimensions& agent, const Vec3& boundsMin, const Vec3& boundsMax)
    : mesh_(mesh), query_(dtAllocNavMeshQuery()), agent_(agent), boundsMin_(boundsMin), boundsMax_(boundsMax) {
    query_->init(mesh_, 64);
}

NavMesh::~NavMesh() {
    // The query goes first, as it refers to the mesh.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

int NavMesh::tileCount() const {
    const dtNavMesh& m = *mesh_;
    int n = 0;
    // getMaxTiles() is the number of slots, not of tiles; an empty slot has no header. serialize()
    // skips by the same test, so the count it writes matches the tiles that follow.
    for (int i = 0; i < m.getMaxTiles(); ++i) {
        const dtMeshTile* t = m.getTile(i);
        if (t && t->header) ++n;
    }
    return n;
}

int NavMesh::polyCount() const {
    const dtNavMesh& m = *mesh_;
    int n = 0;
    for (int i = 0; i < m.getMaxTiles(); ++i) {
        const dtMeshTile* t = m.getTile(i);
        if (t && t->header) n += t->header->polyCount;
    }
    return n;
}

NavPoint NavMesh::nearest(const Vec3& p, const Vec3& halfExtents) const {
    dtQueryFilter filter;
    NavPoint out;
    dtPolyRef ref = 0;
    float pt[3];
    // Detour can report success with nothing in the box, leaving ref at 0, so both are tested. A
    // miss returns a default NavPoint. Passing &p.x relies on x, y and z lying side by side in
    // Vec3.
    if (dtStatusSucceed(query_->findNearestPoly(&p.x, &halfExtents.x, &filter, &ref, pt)) && ref) {
        out.polyRef = ref;
        out.position = Vec3(pt[0], pt[1], pt[2]);
    }
    return out;
}

bool NavMesh::isOnMesh(const Vec3& p, float maxVertical) const {
    dtQueryFilter filter;
    const float ext[3] = {0.05f, maxVertical, 0.05f};
    dtPolyRef ref = 0;
    float pt[3];
    bool over = false;
    // The box is only 0.05 wide each way, and over must also be set, so a point just beside an
    // edge does not count.
    if (!dtStatusSucceed(query_->findNearestPoly(&p.x, ext, &filter, &ref, pt, &over)) || !ref || !over) return false;
    // The box test works on polygon bounds, so a sloping polygon can be found while its surface at
    // p is too far away. With p.y 2, a surface at 2.6 and maxVertical 0.5, the gap of 0.6 gives
    // false.
    return std::abs(pt[1] - p.y) <= maxVertical;
}

std::vector<uint8_t> NavMesh::serialize() const {
    const dtNavMesh& m = *mesh_;
    const dtNavMeshParams* params = m.getParams();
    Writer w;
    w.put(kMagic);
    w.put(kVersion);
    w.put(*params);
    w.put(agent_);
    w.put(boundsMin_);
    w.put(boundsMax_);
    w.put(uint32_t(tileCount()));
    for (int i = 0; i < m.getMaxTiles(); ++i) {
        const dtMeshTile* t = m.getTile(i);
        if (!t || !t->header) continue;
        w.put(uint32_t(t->dataSize));
        w.putBytes(t->data, size_t(t->dataSize));
    }
    // Covers everything before it; the hash is worked out before put() appends it.
    w.put(fnv1a(w.bytes.data(), w.bytes.size()));
    // bytes is a member of a local, so without the move it would be copied.
    return std::move(w.bytes);
}

// Returns null with error set on failure; on success error is left as it was.
std::unique_ptr<NavMesh> NavMesh::deserialize(std::span<const uint8_t> bytes, std::string& error) {
    // Magic, version and checksum make 12 bytes; fewer would break the comparison and the
    // subtraction below.
    if (bytes.size() < sizeof(kMagic) + sizeof(uint32_t) * 2) {
        error = "too short to be a baked navigation mesh";
        return nullptr;
    }
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = "not a baked navigation mesh";
        return nullptr;
    }
    const size_t body = bytes.size() - sizeof(uint32_t);
    uint32_t stored;
    std::memcpy(&stored, bytes.data() + body, sizeof stored);
    // Checked before the version, so a damaged version field is reported as damage, not as an
    // unsupported version.
    if (stored != fnv1a(bytes.data(), body)) {
        error = "checksum mismatch (file damaged or truncated)";
        return nullptr;
    }
    Reader r(bytes.first(body));
    char magic[4];
    uint32_t version = 0;
    dtNavMeshParams params;
    NavAgentDimensions agent;
    Vec3 bmin, bmax;
    uint32_t tiles = 0;
    if (!r.get(magic) || !r.get(version)) {
        error = "truncated header";
        return nullptr;
    }
    if (version != kVersion) {
        error = "unsupported version " + std::to_string(version);
        return nullptr;
    }
    if (!r.get(params) || !r.get(agent) || !r.get(bmin) || !r.get(bmax) || !r.get(tiles)) {
        error = "truncated header";
        return nullptr;
    }
    if (params.maxTiles <= 0 || params.maxPolys <= 0 || int64_t(tiles) > params.maxTiles) {
        error = "invalid mesh parameters";
        return nullptr;
    }
    dtNavMesh* mesh = dtAllocNavMesh();
    if (!mesh || dtStatusFailed(mesh->init(&params))) {
        // Also accepts null, so this covers both a failed allocation and a failed init.
        dtFreeNavMesh(mesh);
        error = "invalid mesh parameters";
        return nullptr;
    }
    // result owns mesh from here, so each early return below frees it along with the tiles already
    // added.
    auto result = std::make_unique<NavMesh>(mesh, agent, bmin, bmax);
    for (uint32_t i = 0; i < tiles; ++i) {
        uint32_t size = 0;
        // A size that cannot be read and a tile shorter than its size both end up as null here.
        const uint8_t* src = r.get(size) ? r.take(size) : nullptr;
        if (!src) {
            error = "truncated tile " + std::to_string(i);
            return nullptr;
        }
        std::string why;
        if (!validTile(src, size, why)) {
            error = "tile " + std::to_string(i) + ": " + why;
            return nullptr;
        }
        // Detour writes into tile data while linking and later releases it with dtFree, so it
        // needs its own copy from dtAlloc.
        auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        std::memcpy(data, src, size);
        if (dtStatusFailed(mesh->addTile(data, int(size), DT_TILE_FREE_DATA, 0, nullptr))) {
            // Detour takes over the buffer only when addTile succeeds; after a failure it is still
            // ours to free.
            dtFree(data);
            error = "tile " + std::to_string(i) + " does not fit the mesh";
            return nullptr;
        }
    }
    if (r.remaining() != 0) {
        error = "unexpected data after the last tile";
        return nullptr;
    }
    return result;
}

bool NavMesh::saveFile(const std::string& path) const {
    const std::vector<uint8_t> bytes = serialize();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Flushing here brings out a late write error, such as a full disk, that the stream's
    // destructor would swallow.
    if (!out || !out.flush()) {
        core::Debug::logError("NavMesh: cannot write " + path);
        return false;
    }
    return true;
}

std::unique_ptr<NavMesh> NavMesh::loadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        core::Debug::logError("NavMesh: cannot open " + path);
        return nullptr;
    }
    // Stream buffer iterators take raw bytes without skipping whitespace. The extra parentheses
    // keep the line from being parsed as a function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto mesh = deserialize(bytes, error);
    if (!mesh) core::Debug::logError("NavMesh: " + path + ": " + error);
    return mesh;
}

}  // namespace engine::nav
