/*
 * Draws the UI's sprites from distance formulas instead of loading images. The helpers give the
 * signed distance from a pixel to a shape; build combines them with min for a union and max with a
 * negated distance for a cut, and cover turns the result into a soft edge. For each entry of the
 * table it takes a square from the atlas, runs the shader on each pixel, writes the square and
 * stores its rect by name. build must succeed before find is used, since find falls back to
 * white_, which build sets last.
 */
#include "engine/gfx/SpriteSheet.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/Math.h"

namespace engine::gfx {

using engine::core::Vec2;

namespace {

constexpr float kPi = 3.14159265358979f;

// Signed distances in pixels (negative inside).
float circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }
// half is the whole half size, corners included: the box is shrunk by r, then grown again by r.
// With half 47 and r 30, a point 47 to the right of the centre has q.x = 30 and gives 30 - 30 = 0,
// just on the edge.
float roundedBox(Vec2 p, Vec2 c, Vec2 half, float r) {
    Vec2 q = glm::abs(p - c) - half + Vec2(r);
    return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}
float segment(Vec2 p, Vec2 a, Vec2 b, float r) {
    Vec2 pa = p - a, ba = b - a;
    // The clamp keeps the nearest point between a and b, which gives round ends. a and b must
    // differ, or this divides zero by zero.
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}
// Convex polygon, corners counter-clockwise (y up).
float polygon(Vec2 p, const std::vector<Vec2>& v) {
    // Inside, the nearest edge is the one with the largest, least negative line distance. Outside,
    // line distances would be too short near the corners, so the distance to the edge segments is
    // used. Clockwise corners would turn the normals inward and break the inside test.
    float inside = -1e9f;
    float outside = 1e9f;
    bool in = true;
    for (size_t i = 0; i < v.size(); ++i) {
        Vec2 a = v[i], b = v[(i + 1) % v.size()];
        Vec2 e = b - a;
        Vec2 n = glm::normalize(Vec2(e.y, -e.x));  // outward for counter-clockwise corners
        float d = glm::dot(p - a, n);
        inside = std::max(inside, d);
        if (d > 0) in = false;
        outside = std::min(outside, segment(p, a, b, 0));
    }
    return in ? inside : outside;
}
float arc(Vec2 p, Vec2 c, float r, float thickness, float from, float to) {
    Vec2 d = p - c;
    float a = std::atan2(d.y, d.x);
    // from and to are radians within atan2's range of -pi to pi, so one arc can't cross the
    // negative x axis. Past either end, the distance to the nearer end point rounds the cap.
    if (a >= from && a <= to) return std::fabs(glm::length(d) - r) - thickness * 0.5f;
    Vec2 e0 = c + Vec2(std::cos(from), std::sin(from)) * r, e1 = c + Vec2(std::cos(to), std::sin(to)) * r;
    return std::min(glm::length(p - e0), glm::length(p - e1)) - thickness * 0.5f;
}
// Spreads an edge over one pixel: d = -0.5 is fully covered, 0 is half, 0.5 is empty.
float cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

struct Pixel {
    float value;  // brightness 0..1 (tinted by the image colour)
    float alpha;
};
using Shader = std::function<Pixel(Vec2 p, float size)>;

// The brightness stays 1 outside the shape too, so filtering across the edge doesn't mix in a dark
// fringe.
Pixel solid(float d) { return {1.0f, cover(d)}; }
// A light shape inside a dark rim `rim` pixels wide, readable on light and dark ground alike.
Pixel rimmed(float d, float rim) {
    // With rim 6, a point 3 pixels outside the shape has inner 0 and outer 1: black at alpha 0.78.
    // Well inside, both are 1 and it is opaque white.
    float inner = cover(d), outer = cover(d - rim);
    return {inner, std::max(inner, 0.78f * outer)};
}

std::vector<Vec2> triangleUp(float s, float inset) {
    // Apex, lower left, lower right: counter-clockwise, as polygon needs.
    return {Vec2(s * 0.5f, s - inset), Vec2(inset, inset * 1.3f), Vec2(s - inset, inset * 1.3f)};
}

float speaker(Vec2 p, float s) {
    float body = roundedBox(p, Vec2(s * 0.27f, s * 0.5f), Vec2(s * 0.09f, s * 0.12f), s * 0.03f);
    float cone = polygon(p, {Vec2(s * 0.22f, s * 0.38f), Vec2(s * 0.5f, s * 0.16f), Vec2(s * 0.5f, s * 0.84f),
                             Vec2(s * 0.22f, s * 0.62f)});
    return std::min(body, cone);
}

}  // namespace

bool SpriteSheet::build(TextureAtlas& atlas) {
    struct Def {
        const char* name;
        int size;
        int border;
        Shader shade;
    };
    const std::vector<Def> defs = {
        {"white", 8, 0, [](Vec2, float) { return Pixel{1, 1}; }},
        {"panel", 96, 34, [](Vec2 p, float s) { return solid(roundedBox(p, Vec2(s / 2), Vec2(s / 2 - 1), 30)); }},
        {"button", 112, 50,
         [](Vec2 p, float s) {
             float d = roundedBox(p, Vec2(s / 2), Vec2(s / 2 - 1), 48);
             // At size 112 the lip spans y 11 to 111 and the body 1 to 111, so a darker strip 10
             // pixels high shows along the bottom.
             float lip = roundedBox(p, Vec2(s / 2, s / 2 + 5), Vec2(s / 2 - 1, s / 2 - 6), 44);
             return Pixel{lip < 0 ? 1.0f : 0.78f, cover(d)};
         }},
        {"circle", 128, 0, [](Vec2 p, float s) { return solid(circle(p, Vec2(s / 2), s / 2 - 1)); }},
        {"ring", 128, 0,
         [](Vec2 p, float s) { return solid(std::fabs(circle(p, Vec2(s / 2), s / 2 - 8)) - 7); }},
        {"badge", 96, 0,
         [](Vec2 p, float s) {
             float d = circle(p, Vec2(s / 2), s / 2 - 1);
             return Pixel{d < -7 ? 1.0f : 0.8f, cover(d)};
         }},
        {"knob", 96, 0,
         [](Vec2 p, float s) {
             float d = circle(p, Vec2(s / 2), s / 2 - 6);
             // The shadow is centred 3 pixels lower and fades from radius 40 to 48 at size 96. It
             // is black at up to 0.3 alpha and shows only where the disc doesn't cover.
             float shadow = std::clamp(1.0f - (glm::length(p - Vec2(s / 2, s / 2 - 3)) - (s / 2 - 8)) / 8.0f, 0.0f, 1.0f);
             float a = cover(d);
             return Pixel{a > 0 ? 1.0f : 0.0f, std::max(a, shadow * 0.3f)};
         }},
        {"shadow", 64, 0,
         [](Vec2 p, float s) {
             float r = glm::length(p - Vec2(s / 2)) / (s / 2);
             // Squared falloff: halfway out, 0.5 * 0.5 leaves 0.25. Without the clamp the square
             // would rise again in the corners, where r is over 1.
             return Pixel{0.0f, std::clamp(1.0f - r, 0.0f, 1.0f) * std::clamp(1.0f - r, 0.0f, 1.0f)};
         }},
        {"gradient", 64, 0, [](Vec2 p, float s) { return Pixel{1.0f, std::clamp(p.y / s, 0.0f, 1.0f)}; }},
        {"arrow", 96, 0,
         [](Vec2 p, float s) { return solid(polygon(p, triangleUp(s, 12)) - 5); }},
        {"play", 128, 0,
         [](Vec2 p, float s) {
             // Subtracting 8 grows the triangle by 8 pixels and rounds its corners.
             return solid(polygon(p, {Vec2(s * 0.3f, s * 0.2f), Vec2(s * 0.82f, s * 0.5f), Vec2(s * 0.3f, s * 0.8f)}) - 8);
         }},
        {"sound_on", 128, 0,
         [](Vec2 p, float s) {
             float d = speaker(p, s);
             d = std::min(d, arc(p, Vec2(s * 0.5f, s * 0.5f), s * 0.16f, s * 0.07f, -0.8f, 0.8f));
             d = std::min(d, arc(p, Vec2(s * 0.5f, s * 0.5f), s * 0.30f, s * 0.07f, -0.85f, 0.85f));
             return solid(d);
         }},
        {"sound_off", 128, 0,
         [](Vec2 p, float s) {
             float d = speaker(p, s);
             d = std::min(d, segment(p, Vec2(s * 0.62f, s * 0.36f), Vec2(s * 0.86f, s * 0.64f), s * 0.04f));
             d = std::min(d, segment(p, Vec2(s * 0.62f, s * 0.64f), Vec2(s * 0.86f, s * 0.36f), s * 0.04f));
             return solid(d);
         }},
        {"arrow_left", 128, 0,
         [](Vec2 p, float s) {
             float d = std::min(segment(p, Vec2(s * 0.64f, s * 0.2f), Vec2(s * 0.34f, s * 0.5f), s * 0.085f),
                                segment(p, Vec2(s * 0.34f, s * 0.5f), Vec2(s * 0.64f, s * 0.8f), s * 0.085f));
             return solid(d);
         }},
        {"arrow_right", 128, 0,
         [](Vec2 p, float s) {
             float d = std::min(segment(p, Vec2(s * 0.36f, s * 0.2f), Vec2(s * 0.66f, s * 0.5f), s * 0.085f),
                                segment(p, Vec2(s * 0.66f, s * 0.5f), Vec2(s * 0.36f, s * 0.8f), s * 0.085f));
             return solid(d);
         }},
        {"privacy", 128, 0,
         [](Vec2 p, float s) {
             // A shield with a tick cut out of it.
             float top = roundedBox(p, Vec2(s * 0.5f, s * 0.64f), Vec2(s * 0.3f, s * 0.2f), s * 0.06f);
             float tip = polygon(p, {Vec2(s * 0.2f, s * 0.5f), Vec2(s * 0.5f, s * 0.1f), Vec2(s * 0.8f, s * 0.5f)});
             float shield = std::min(top, tip - s * 0.02f);
             float tick = std::min(segment(p, Vec2(s * 0.36f, s * 0.52f), Vec2(s * 0.46f, s * 0.4f), s * 0.045f),
                                   segment(p, Vec2(s * 0.46f, s * 0.4f), Vec2(s * 0.66f, s * 0.66f), s * 0.045f));
             // max with the negated tick removes the tick's area from the shield.
             return solid(std::max(shield, -tick));
         }},
        {"wheel", 192, 0,
         [](Vec2 p, float s) {
             Vec2 c(s / 2);
             // At size 192 the ring reaches 76.8 + 12.5 = 89.3 pixels from the centre; the rim of
             // 6 brings it to 95.3, just inside the half size of 96.
             float d = std::fabs(circle(p, c, s * 0.4f)) - s * 0.065f;
             d = std::min(d, circle(p, c, s * 0.11f));
             for (int i = 0; i < 3; ++i) {
                 // Angles of 270, 390 and 510 degrees: one spoke straight down, the others up to
                 // the right and up to the left.
                 float a = kPi * 0.5f + static_cast<float>(i) * 2.0f * kPi / 3.0f + kPi;
                 d = std::min(d, segment(p, c, c + Vec2(std::cos(a), std::sin(a)) * s * 0.4f, s * 0.04f));
             }
             return rimmed(d, 6.0f);
         }},
        {"crown", 128, 0,
         [](Vec2 p, float s) {
             float base = roundedBox(p, Vec2(s * 0.5f, s * 0.3f), Vec2(s * 0.34f, s * 0.08f), s * 0.03f);
             float d = base;
             // The crown's points as three triangles over the band.
             d = std::min(d, polygon(p, {Vec2(s * 0.16f, s * 0.34f), Vec2(s * 0.44f, s * 0.34f), Vec2(s * 0.13f, s * 0.74f)}));
             d = std::min(d, polygon(p, {Vec2(s * 0.3f, s * 0.34f), Vec2(s * 0.7f, s * 0.34f), Vec2(s * 0.5f, s * 0.82f)}));
             d = std::min(d, polygon(p, {Vec2(s * 0.56f, s * 0.34f), Vec2(s * 0.84f, s * 0.34f), Vec2(s * 0.87f, s * 0.74f)}));
             d = std::min(d, circle(p, Vec2(s * 0.13f, s * 0.76f), s * 0.05f));
             d = std::min(d, circle(p, Vec2(s * 0.5f, s * 0.84f), s * 0.05f));
             d = std::min(d, circle(p, Vec2(s * 0.87f, s * 0.76f), s * 0.05f));
             return solid(d);
         }},
    };

    std::vector<uint8_t> rgba;
    for (const Def& def : defs) {
        AtlasRect r;
        if (!atlas.allocate(def.size, def.size, r)) return false;
        rgba.assign(static_cast<size_t>(def.size) * def.size * 4, 0);
        const float s = static_cast<float>(def.size);
        for (int y = 0; y < def.size; ++y) {
            for (int x = 0; x < def.size; ++x) {
                // Atlas rows run top to bottom; shapes are drawn with y up.
                Vec2 p(static_cast<float>(x) + 0.5f, s - (static_cast<float>(y) + 0.5f));
                Pixel px = def.shade(p, s);
                uint8_t* o = &rgba[(static_cast<size_t>(y) * def.size + x) * 4];
                uint8_t v = static_cast<uint8_t>(std::lround(std::clamp(px.value, 0.0f, 1.0f) * 255));
                o[0] = o[1] = o[2] = v;
                o[3] = static_cast<uint8_t>(std::lround(std::clamp(px.alpha, 0.0f, 1.0f) * 255));
            }
        }
        atlas.write(r, rgba.data());
        sprites_[def.name] = Sprite{r, def.border};
    }
    // Aliases share the pixels of the sprite they copy. They must follow the loop, because
    // operator[] on a missing name would add an empty entry.
    sprites_["label"] = sprites_["badge"];
    sprites_["skin_left"] = sprites_["arrow_left"];
    sprites_["skin_right"] = sprites_["arrow_right"];
    sprites_[""] = sprites_["white"];
    white_ = sprites_["white"];
    return true;
}

bool SpriteSheet::has(std::string_view name) const { return sprites_.count(std::string(name)) > 0; }

// The reference points into the sheet, so it must not outlive it. known may be null.
const Sprite& SpriteSheet::find(std::string_view name, bool* known) const {
    auto it = sprites_.find(std::string(name));
    if (known) *known = it != sprites_.end();
    return it != sprites_.end() ? it->second : white_;
}

}  // namespace engine::gfx
