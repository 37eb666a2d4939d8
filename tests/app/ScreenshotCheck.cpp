// screenshot_check FILE.png: passes (exit 0) when a picture of a running match shows what a
// player should see: a light city, the player's crowd in its colour around the middle of the
// screen (the camera follows the player), crowds or labels of at least three other colours,
// and text (thin light strokes against colour or shadow). Prints what it counted; exit 1
// names what is missing.

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

struct Hsv {
    float h, s, v;  // degrees, 0..1, 0..1
};

Hsv hsv(const unsigned char* p) {
    float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f;
    float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    float h = 0;
    if (d > 1e-6f) {
        if (mx == r) h = 60.0f * std::fmod((g - b) / d, 6.0f);
        else if (mx == g) h = 60.0f * ((b - r) / d + 2.0f);
        else h = 60.0f * ((r - g) / d + 4.0f);
    }
    if (h < 0) h += 360.0f;
    return {h, mx > 0 ? d / mx : 0.0f, mx};
}

bool light(const Hsv& c) { return c.v > 0.88f && c.s < 0.15f; }
// A group colour: saturated, and not the pale blue of the sky.
bool groupColour(const Hsv& c) {
    if (c.s < 0.45f || c.v < 0.4f) return false;
    return !(c.h >= 195 && c.h <= 230 && c.s < 0.62f && c.v > 0.9f);
}
bool colourOrShade(const Hsv& c) { return c.s > 0.35f || c.v < 0.35f; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshot_check FILE.png\n");
        return 2;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* img = stbi_load(argv[1], &w, &h, &n, 4);
    if (!img) {
        std::fprintf(stderr, "screenshot_check: %s: cannot read the picture (%s)\n", argv[1], stbi_failure_reason());
        return 1;
    }
    long city = 0;
    long hues[12] = {};        // group-coloured pixels per 30-degree hue bucket
    long centreHues[12] = {};  // the same in the middle of the screen
    long strokes = 0;
    for (int y = 0; y < h; ++y) {
        int run = 0;
        bool runStartsOnColour = false;
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = img + (static_cast<size_t>(y) * w + x) * 4;
            Hsv c = hsv(p);
            if (c.s < 0.2f && c.v > 0.55f) ++city;
            if (groupColour(c)) {
                int bucket = static_cast<int>(c.h / 30.0f) % 12;
                ++hues[bucket];
                if (x > w * 35 / 100 && x < w * 65 / 100 && y > h / 4 && y < h * 3 / 4) ++centreHues[bucket];
            }
            if (light(c)) {
                if (run == 0) runStartsOnColour = x > 0 && colourOrShade(hsv(p - 4));
                ++run;
            } else {
                if (run > 0 && run <= 8 && runStartsOnColour && colourOrShade(c)) ++strokes;
                run = 0;
            }
        }
    }
    stbi_image_free(img);
    const long pixels = static_cast<long>(w) * h;
    int player = static_cast<int>(std::max_element(centreHues, centreHues + 12) - centreHues);
    int otherColours = 0;
    for (int b = 0; b < 12; ++b) {
        if (b != player && hues[b] >= 40) ++otherColours;
    }
    std::printf("screenshot_check: %dx%d city %.0f%% player-colour %d-%d deg %ld px, other-colours %d, text-strokes %ld\n",
                w, h, 100.0 * static_cast<double>(city) / static_cast<double>(pixels), player * 30, player * 30 + 30,
                centreHues[player], otherColours, strokes);
    std::string missing;
    if (w < 320 || h < 240) missing += " size";
    if (city * 4 < pixels) missing += " city";
    if (centreHues[player] < 150) missing += " player-crowd";
    if (otherColours < 3) missing += " other-crowds";
    if (strokes < 30) missing += " text";
    if (!missing.empty()) {
        std::fprintf(stderr, "screenshot_check: %s lacks:%s\n", argv[1], missing.c_str());
        return 1;
    }
    return 0;
}
