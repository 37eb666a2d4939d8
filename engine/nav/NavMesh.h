#pragma once
// A built or loaded Detour navigation mesh, with the agent dimensions it was made for. It owns
// the dtNavMesh, answers "where is the nearest walkable point" and saves or loads a baked copy.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace engine::nav {

using core::Vec3;

// The agent the mesh was eroded and filtered for.
struct NavAgentDimensions {
    float radius = 0.5f;
    float height = 2.0f;
    float maxClimb = 0.4f;
    friend bool operator==(const NavAgentDimensions&, const NavAgentDimensions&) = default;
};

// A point on the mesh; polyRef 0 means "no point found".
struct NavPoint {
    uint32_t polyRef = 0;
    Vec3 position{0.0f};
    explicit operator bool() const { return polyRef != 0; }
};

// Polygon flag set on every walkable polygon (Detour's default filter skips polygons without flags).
constexpr unsigned short kNavPolyWalkable = 0x01;

class NavMesh {
public:
    // Takes ownership of an initialised Detour mesh.
    NavMesh(dtNavMesh* mesh, const NavAgentDimensions& agent, const Vec3& boundsMin, const Vec3& boundsMax);
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    const dtNavMesh& detour() const { return *mesh_; }
    const NavAgentDimensions& agent() const { return agent_; }
    const Vec3& boundsMin() const { return boundsMin_; }
    const Vec3& boundsMax() const { return boundsMax_; }
    int tileCount() const;
    int polyCount() const;

    // Nearest point of the mesh inside the box of halfExtents around p; empty when there is none.
    NavPoint nearest(const Vec3& p, const Vec3& halfExtents) const;
    // True when p lies over a walkable polygon and within maxVertical of its surface.
    bool isOnMesh(const Vec3& p, float maxVertical = 1.0f) const;

    // Baked copy: a small header, every tile's Detour data and a checksum. Byte order is the
    // machine's own, like Detour's tile data.
    std::vector<uint8_t> serialize() const;
    // nullptr and a reason in `error` when the bytes are not a complete, intact baked mesh.
    static std::unique_ptr<NavMesh> deserialize(std::span<const uint8_t> bytes, std::string& error);
    // Both log one line on failure.
    bool saveFile(const std::string& path) const;
    static std::unique_ptr<NavMesh> loadFile(const std::string& path);

private:
    dtNavMesh* mesh_;
    dtNavMeshQuery* query_;  // for nearest(); a mesh is used from one thread
    NavAgentDimensions agent_;
    Vec3 boundsMin_;
    Vec3 boundsMax_;
};

}  // namespace engine::nav
