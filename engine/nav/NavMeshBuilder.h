#pragma once
// Builds a tiled Detour navigation mesh with Recast from the static geometry of a level: flat
// ground rectangles and building boxes. Boxes are solid and their tops are never walkable, so
// roofs cannot connect to the street.

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/nav/NavMesh.h"

namespace engine::nav {

using core::Vec2;

// A walkable rectangle in the xz plane at height center.y, turned about the vertical axis.
struct NavGround {
    Vec3 center{0.0f};
    Vec2 size{100.0f, 100.0f};  // extent along its own x and z [Limit: > 0]
    float yawDegrees = 0.0f;
    friend bool operator==(const NavGround&, const NavGround&) = default;
};

// A solid box standing in the way, turned about the vertical axis.
struct NavBox {
    Vec3 center{0.0f};        // centre of the box (its base is at center.y - size.y / 2)
    Vec3 size{1.0f};          // full extents [Limit: > 0]
    float yawDegrees = 0.0f;  // rotation about +y; 90 turns +z toward +x
    friend bool operator==(const NavBox&, const NavBox&) = default;
};

struct NavGeometry {
    std::vector<NavGround> grounds;
    std::vector<NavBox> boxes;
    friend bool operator==(const NavGeometry&, const NavGeometry&) = default;
};

struct NavBuildSettings {
    NavAgentDimensions agent;
    float maxSlopeDegrees = 45.0f;  // [Limit: 0 < value < 90]
    float cellSize = 0.0f;          // horizontal voxel size; 0 picks radius / 2 [Limit: >= 0]
    float cellHeight = 0.0f;        // vertical voxel size; 0 picks cellSize / 2 [Limit: >= 0]
    int tileSize = 128;             // tile edge in cells [Limit: 16 <= value <= 1024]
    float minRegionArea = 8.0f;     // in cells per side, squared: smaller islands are dropped
    float mergeRegionArea = 20.0f;  // in cells per side, squared: smaller regions merge
    float maxEdgeLength = 12.0f;    // metres
    float maxEdgeError = 1.3f;      // cells
    int threads = 0;                // worker threads for tiles; 0 uses the machine's cores
    friend bool operator==(const NavBuildSettings&, const NavBuildSettings&) = default;
};

class NavMeshBuilder {
public:
    // nullptr (with one error line in the log) when the input cannot make a mesh.
    static std::unique_ptr<NavMesh> build(const NavGeometry& geometry, const NavBuildSettings& settings = {});
};

}  // namespace engine::nav
