/*
 * Assembles the built-in meshes from the boxes, prisms, balls and quads of MeshData. build() makes
 * the simple kinds in place and hands the crown and the street props to helpers, each returning a
 * complete mesh by value. Vertex alpha separates parts with a fixed colour, such as iron or gems,
 * from those that take the tint.
 */
#include "engine/gfx/MeshFactory.h"

#include <cmath>

namespace engine::gfx {

using engine::core::Vec3;
using engine::core::Vec4;
using engine::render::MeshKind;

namespace {
constexpr float kPi = 3.14159265358979f;

MeshData crown() {
    MeshData m;
    const float band = 0.13f, r = 0.22f, top = 0.35f;
    m.addPrism(Vec3(0, 0, 0), Vec3(0, band, 0), r, r * 1.04f, 10);
    const Vec4 gem(0.95f, 0.2f, 0.35f, 0.0f);
    for (int i = 0; i < 5; ++i) {
        float a = static_cast<float>(i) * 2.0f * kPi / 5.0f;
        Vec3 dir(std::cos(a), 0, std::sin(a));
        Vec3 base = dir * (r * 0.92f) + Vec3(0, band * 0.6f, 0);
        // The tip is at y 0.31, so the ball of radius 0.035 on it ends at 0.345, just under top.
        Vec3 tip = dir * (r * 1.02f) + Vec3(0, top - 0.04f, 0);
        m.addPrism(base, tip, 0.075f, 0.0f, 4, 0, Vec4(1, 1, 1, 1), 0.5f);
        m.addBall(tip, Vec3(0.035f), 6, 4, 0, Vec4(1, 1, 1, 1));
        // At 1.05 r the gem's centre lies just outside the band, whose radius grows only to 1.04
        // r, so the stone shows.
        m.addBall(dir * (r * 1.05f) + Vec3(0, band * 0.5f, 0), Vec3(0.03f, 0.035f, 0.03f), 6, 4, 0, gem);
    }
    return m;
}
// Street props standing on their origin. Vertex alpha 0 keeps a part's own colour; parts with
// alpha 1 take the material's colour (foliage, the bench's wood).
MeshData tree() {
    MeshData m;
    const Vec4 bark(0.40f, 0.29f, 0.20f, 0.0f);
    // The trunk needs no caps: it stands on the ground, and its top at 2.0 is inside the foliage,
    // which reaches down to 1.7.
    m.addPrism(Vec3(0, 0, 0), Vec3(0, 2.0f, 0), 0.15f, 0.11f, 5, 0, bark, 0, false);
    m.addBall(Vec3(0, 2.9f, 0), Vec3(1.3f, 1.2f, 1.3f), 7, 5, 0, Vec4(1, 1, 1, 1));
    m.addBall(Vec3(0.3f, 3.9f, 0.15f), Vec3(0.85f), 6, 4, 0, Vec4(0.92f, 0.95f, 0.9f, 1));
    return m;
}

MeshData lamp() {
    MeshData m;
    const Vec4 iron(0.22f, 0.24f, 0.27f, 0.0f);
    m.addPrism(Vec3(0, 0, 0), Vec3(0, 5.0f, 0), 0.1f, 0.06f, 4, 0, iron, 0, false);
    m.addBox(Vec3(-0.05f, 4.82f, -0.05f), Vec3(0.9f, 4.92f, 0.05f), 0, iron);
    // The lamp head's top at 4.84 overlaps the arm's underside at 4.82, so no gap shows between
    // them.
    m.addBox(Vec3(0.62f, 4.66f, -0.18f), Vec3(1.0f, 4.84f, 0.18f), 0, Vec4(0.95f, 0.85f, 0.6f, 0.0f));
    return m;
}

MeshData bench() {
    MeshData m;
    const Vec4 iron(0.2f, 0.21f, 0.23f, 0.0f), wood(1, 1, 1, 1);
    m.addBox(Vec3(-0.9f, 0.42f, -0.28f), Vec3(0.9f, 0.5f, 0.2f), 0, wood);
    m.addBox(Vec3(-0.9f, 0.56f, 0.2f), Vec3(0.9f, 0.88f, 0.28f), 0, wood);
    for (float x : {-0.75f, 0.75f}) {
        m.addBox(Vec3(x - 0.05f, 0, -0.24f), Vec3(x + 0.05f, 0.42f, -0.16f), 0, iron);
        // The rear posts rise to 0.88 to carry the backrest, while the front legs stop under the
        // seat at 0.42.
        m.addBox(Vec3(x - 0.05f, 0, 0.16f), Vec3(x + 0.05f, 0.88f, 0.24f), 0, iron);
    }
    return m;
}
}  // namespace

MeshData MeshFactory::build(MeshKind kind) {
    MeshData m;
    switch (kind) {
        case MeshKind::Box: m.addBox(Vec3(-0.5f), Vec3(0.5f)); break;
        case MeshKind::Plane:
            // This corner order makes the normal point to +y; reversed, the plane would face down.
            m.addQuad(Vec3(-5, 0, -5), Vec3(-5, 0, 5), Vec3(5, 0, 5), Vec3(5, 0, -5));
            break;
        case MeshKind::Sphere: m.addBall(Vec3(0), Vec3(0.5f), 18, 12, 0, Vec4(1), true); break;
        case MeshKind::Capsule:
            m.addPrism(Vec3(0, -0.5f, 0), Vec3(0, 0.5f, 0), 0.5f, 0.5f, 16);
            // Full balls centred on the cylinder's ends give a total height of 2, their inner
            // halves hidden. With 16 slices to match the 16 sides, the rims meet corner to corner.
            m.addBall(Vec3(0, 0.5f, 0), Vec3(0.5f), 16, 8, 0, Vec4(1), true);
            m.addBall(Vec3(0, -0.5f, 0), Vec3(0.5f), 16, 8, 0, Vec4(1), true);
            break;
        case MeshKind::Cylinder: m.addPrism(Vec3(0, -1, 0), Vec3(0, 1, 0), 0.5f, 0.5f, 16); break;
        case MeshKind::Quad:
            // The corner order makes the quad face -z.
            m.addQuad(Vec3(-0.5f, -0.5f, 0), Vec3(-0.5f, 0.5f, 0), Vec3(0.5f, 0.5f, 0), Vec3(0.5f, -0.5f, 0));
            break;
        case MeshKind::Crown: m = crown(); break;
        case MeshKind::Marker:
            m.addPrism(Vec3(0, 0, 0), Vec3(0, 0.05f, 0), 0.5f, 0.44f, 20);
            break;
        case MeshKind::Tree: m = tree(); break;
        case MeshKind::Lamp: m = lamp(); break;
        case MeshKind::Bench: m = bench(); break;
        // A kind without a case still gets a visible unit cube rather than an empty mesh.
        default: m.addBox(Vec3(-0.5f), Vec3(0.5f)); break;
    }
    return m;
}

}  // namespace engine::gfx
