/*
 * Checks CPU-side graphics data: generated meshes, finished shader text and rectangles packed into
 * a texture atlas. The mesh test builds every listed kind once, compares its extent with the
 * bounds the renderer publishes for that kind, and passes it to a shared helper that checks
 * winding triangle by triangle. The shader and atlas tests stand alone, each looking only at
 * returned strings, rectangles and pixel bytes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gfx/MeshFactory.h"
#include "engine/gfx/ShaderSource.h"
#include "engine/gfx/TextureAtlas.h"

using engine::core::Vec3;
using engine::gfx::MeshData;
using engine::gfx::MeshFactory;
using engine::render::MeshKind;
using engine::render::MeshRenderer;

namespace {

// Every triangle's stored normal agrees with its winding (clockwise seen from outside, the
// front-face order the renderer culls with), and on convex meshes it faces away from the
// centre: a flipped face would vanish under back-face culling.
void expectOutwardWinding(const MeshData& m, bool convex, const char* what) {
    // The centre is the middle of the bounding box, not the mean of the vertices, so uneven
    // tessellation does not shift it. A failed ASSERT in here leaves only this helper; the calling
    // test goes on.
    Vec3 lo, hi;
    m.bounds(lo, hi);
    Vec3 centre = (lo + hi) * 0.5f;
    // Adding 2 to t, rather than subtracting from the unsigned size, keeps an empty index list
    // from wrapping round to a huge bound.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const auto& a = m.vertices[m.indices[t]];
        const auto& b = m.vertices[m.indices[t + 1]];
        const auto& c = m.vertices[m.indices[t + 2]];
        // With a = (0,0,0), b = (0,0,1) and c = (1,0,0) this gives (0,1,0): a triangle on the
        // ground in that order faces up.
        Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        // A triangle with two coinciding corners has no area and so no direction to test.
        if (glm::length(n) < 1e-9f) continue;
        // The sum is not normalised, since only the sign of the dot product counts. Adding all
        // three corners lets smooth shading tilt single normals.
        Vec3 avgNormal = a.normal + b.normal + c.normal;
        ASSERT_GT(glm::dot(n, avgNormal), 0) << what << ": triangle " << t / 3 << " winds against its normal";
        if (convex) {
            Vec3 mid = (a.position + b.position + c.position) / 3.0f;
            ASSERT_GT(glm::dot(n, mid - centre), -1e-6f) << what << ": triangle " << t / 3 << " faces inwards";
        }
    }
}

}  // namespace

TEST(MeshFactory, EveryKindFillsItsBoundsAndFacesOutwards) {
    struct Case {
        MeshKind kind;
        bool convex;
    };
    // Only kinds marked convex also get the check against the centre. A flat mesh holds its own
    // centre, so the dot product there would be 0 and say nothing.
    const Case cases[] = {{MeshKind::Box, true},      {MeshKind::Plane, false},   {MeshKind::Sphere, true},
                          {MeshKind::Capsule, false}, {MeshKind::Cylinder, true}, {MeshKind::Quad, false},
                          {MeshKind::Crown, false},   {MeshKind::Marker, true},   {MeshKind::Tree, false},
                          {MeshKind::Lamp, false},    {MeshKind::Bench, false}};
    for (const Case& c : cases) {
        const char* name = MeshRenderer::meshName(c.kind);
        MeshData m = MeshFactory::build(c.kind);
        ASSERT_FALSE(m.indices.empty()) << name;
        Vec3 lo, hi;
        m.bounds(lo, hi);
        auto b = MeshRenderer::meshBounds(c.kind);
        // Inside the nominal box and filling most of it on every axis (a five-pointed crown
        // cannot touch all four sides).
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(lo[i], b.min()[i] - 0.02f) << name << " axis " << i;
            EXPECT_LE(hi[i], b.max()[i] + 0.02f) << name << " axis " << i;
            // A flat axis has nominal size 0, so the limit becomes -1e-6 and an extent of 0
            // passes; an axis of size 1 must span at least 0.85.
            EXPECT_GE(hi[i] - lo[i], b.size[i] * 0.85f - 1e-6f) << name << " axis " << i;
        }
        expectOutwardWinding(m, c.convex, name);
        for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size()) << name;
    }
}

TEST(MeshFactory, PlaneAndQuadFaceTheirViewers) {
    // The ground is seen from above, a quad from the camera's side (-z).
    EXPECT_GT(MeshFactory::build(MeshKind::Plane).vertices[0].normal.y, 0.99f);
    EXPECT_LT(MeshFactory::build(MeshKind::Quad).vertices[0].normal.z, -0.99f);
}

TEST(ShaderSource, AddsTheDialectsVersionAndPrecisions) {
    using engine::gfx::ShaderDialect;
    using engine::gfx::ShaderSource;
    using engine::gfx::ShaderStage;
    const char* body = "void main() {}\n";
    std::string desktop = ShaderSource::finish(body, ShaderStage::Fragment, ShaderDialect::Desktop330);
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test. GLSL wants the version line before any other statement.
    EXPECT_EQ(desktop.rfind("#version 330 core\n", 0), 0u);
    EXPECT_EQ(desktop.find("precision"), std::string::npos);
    std::string es = ShaderSource::finish(body, ShaderStage::Fragment, ShaderDialect::Es300);
    EXPECT_EQ(es.rfind("#version 300 es\n", 0), 0u);
    EXPECT_NE(es.find("precision mediump float;"), std::string::npos);
    EXPECT_NE(es.find("precision highp sampler2D;"), std::string::npos);
    // The ES float precision depends on the stage: highp for vertex shaders, mediump for fragment
    // shaders.
    std::string esVertex = ShaderSource::finish(body, ShaderStage::Vertex, ShaderDialect::Es300);
    EXPECT_NE(esVertex.find("precision highp float;"), std::string::npos);
    EXPECT_NE(es.find(body), std::string::npos);
}

TEST(TextureAtlas, PacksWithoutOverlapAndStartsOverFromTheMark) {
    engine::gfx::TextureAtlas atlas(64, 64);
    engine::gfx::AtlasRect sprite, a, b;
    ASSERT_TRUE(atlas.allocate(30, 20, sprite));
    // The mark comes after the sprite and before a and b, so the later reset gives back a and b
    // but keeps the sprite.
    atlas.setMark();
    ASSERT_TRUE(atlas.allocate(30, 20, a));
    ASSERT_TRUE(atlas.allocate(20, 20, b));
    // Edges that merely touch do not count: spans 0 to 30 and 30 to 50 fail the test 30 < 30.
    auto overlap = [](const engine::gfx::AtlasRect& p, const engine::gfx::AtlasRect& q) {
        return p.x < q.x + q.width && q.x < p.x + p.width && p.y < q.y + q.height && q.y < p.y + p.height;
    };
    EXPECT_FALSE(overlap(sprite, a));
    EXPECT_FALSE(overlap(sprite, b));
    EXPECT_FALSE(overlap(a, b));
    engine::gfx::AtlasRect big;
    // Wider than the whole 64-pixel atlas, so it must fail however much room is left.
    EXPECT_FALSE(atlas.allocate(70, 10, big));
    std::vector<uint8_t> red(30 * 20 * 4, 200);
    atlas.write(sprite, red.data());
    atlas.write(a, red.data());
    // Uses up the remaining space, so the allocation after the reset can succeed only if the reset
    // really freed some.
    while (atlas.allocate(20, 20, big)) {
    }
    atlas.resetToMark();
    // The sprite survives, the later regions are free again and cleared.
    EXPECT_EQ(atlas.pixels()[(static_cast<size_t>(sprite.y) * 64 + sprite.x) * 4], 200);
    // Four bytes per pixel and 64 pixels per row: this reads the first byte of the region's first
    // pixel, which was 200 before the reset.
    EXPECT_EQ(atlas.pixels()[(static_cast<size_t>(a.y) * 64 + a.x) * 4], 0);
    engine::gfx::AtlasRect again;
    EXPECT_TRUE(atlas.allocate(30, 20, again));
    EXPECT_FALSE(overlap(sprite, again));
    EXPECT_TRUE(atlas.dirty());
}
