// screenshot_check FILE.png [TEXTS]: passes (exit 0) when a picture of a running match shows
// what a player should see:
//   - no large area clipped to white: under 3 % of the pixels pure white (#FFFFFF), and no
//     band along any edge that is mostly clipped to white or black;
//   - the scene drawn in mid tones (not a blank or washed-out frame);
//   - the player's crowd in its colour around the middle of the screen (the camera follows
//     the player) and crowds or labels of at least three other colours;
//   - text: thin light strokes against colour or shadow; and, given the frame's text list
//     (THRONG_SCREENSHOT_TEXTS), every visible text at a contrast of at least 4.5:1 against
//     the pixels right round its glyphs.
// Prints what it counted; exit 1 names what is missing.

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

float channel(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }
float luminance(float r, float g, float b) { return 0.2126f * channel(r) + 0.7152f * channel(g) + 0.0722f * channel(b); }
float luminance(const unsigned char* p) { return luminance(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f); }
float contrast(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

struct Picture {
    const unsigned char* data;
    int w, h;
    const unsigned char* at(int x, int y) const { return data + (static_cast<size_t>(y) * w + x) * 4; }
};

// Edge bands (8 px deep) mostly clipped to white or black.
std::string clippedEdges(const Picture& img) {
    const int depth = std::min({8, img.w, img.h});
    auto clipped = [](const unsigned char* p) {
        return (p[0] >= 250 && p[1] >= 250 && p[2] >= 250) || (p[0] <= 4 && p[1] <= 4 && p[2] <= 4);
    };
    auto band = [&](int x0, int y0, int x1, int y1) {
        long n = 0, c = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x, ++n) c += clipped(img.at(x, y)) ? 1 : 0;
        }
        return n > 0 && c * 2 >= n;
    };
    std::string out;
    if (band(0, 0, img.w, depth)) out += " top";
    if (band(0, img.h - depth, img.w, img.h)) out += " bottom";
    if (band(0, 0, depth, img.h)) out += " left";
    if (band(img.w - depth, 0, img.w, img.h)) out += " right";
    return out;
}

// Contrast of each listed text against the pixels just outside its glyphs: pixels of the
// text's colour inside its box are the glyphs; two pixels past a glyph's edge (beyond the
// anti-aliased rim) is what the reader sees the letter against. Returns the texts checked.
int checkTexts(const Picture& img, const char* listPath, std::string& missing) {
    std::ifstream in(listPath);
    if (!in) {
        missing += " text-list";
        std::fprintf(stderr, "screenshot_check: %s: cannot read the text list\n", listPath);
        return 0;
    }
    int checked = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        float x0, y0, x1, y1, r, g, b, a;
        if (!(ls >> x0 >> y0 >> x1 >> y1 >> r >> g >> b >> a)) continue;
        if (a < 0.9f) continue;  // fading texts are between states
        const int ix0 = std::max(0, static_cast<int>(std::floor(x0))), iy0 = std::max(0, static_cast<int>(std::floor(y0)));
        const int ix1 = std::min(img.w, static_cast<int>(std::ceil(x1))), iy1 = std::min(img.h, static_cast<int>(std::ceil(y1)));
        if (ix1 - ix0 < 4 || iy1 - iy0 < 4) continue;
        const unsigned char want[3] = {static_cast<unsigned char>(std::lround(std::clamp(r, 0.0f, 1.0f) * 255)),
                                       static_cast<unsigned char>(std::lround(std::clamp(g, 0.0f, 1.0f) * 255)),
                                       static_cast<unsigned char>(std::lround(std::clamp(b, 0.0f, 1.0f) * 255))};
        auto glyph = [&](int x, int y) {
            const unsigned char* p = img.at(x, y);
            return std::abs(p[0] - want[0]) <= 24 && std::abs(p[1] - want[1]) <= 24 && std::abs(p[2] - want[2]) <= 24;
        };
        const float textLum = luminance(r, g, b);
        std::vector<float> ratios;
        long glyphPixels = 0;
        static const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (int y = iy0; y < iy1; ++y) {
            for (int x = ix0; x < ix1; ++x) {
                if (!glyph(x, y)) continue;
                ++glyphPixels;
                for (const auto& d : dirs) {
                    int nx = x + d[0], ny = y + d[1], bx = x + 2 * d[0], by = y + 2 * d[1];
                    if (bx < 0 || by < 0 || bx >= img.w || by >= img.h || glyph(nx, ny) || glyph(bx, by)) continue;
                    ratios.push_back(contrast(textLum, luminance(img.at(bx, by))));
                }
            }
        }
        // Hidden under another element, or only a few stray pixels of its colour.
        if (glyphPixels < 20 || ratios.size() < 20) continue;
        ++checked;
        std::sort(ratios.begin(), ratios.end());
        float median = ratios[ratios.size() / 2];
        if (median < 4.5f) {
            std::fprintf(stderr, "screenshot_check: text at %.0f,%.0f-%.0f,%.0f colour %.2f %.2f %.2f: contrast %.2f:1\n",
                         x0, y0, x1, y1, r, g, b, median);
            if (missing.find("text-contrast") == std::string::npos) missing += " text-contrast";
        }
    }
    if (checked == 0) missing += " texts-to-check";
    return checked;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: screenshot_check FILE.png [TEXTS]\n");
        return 2;
    }
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(argv[1], &w, &h, &n, 4);
    if (!data) {
        std::fprintf(stderr, "screenshot_check: %s: cannot read the picture (%s)\n", argv[1], stbi_failure_reason());
        return 1;
    }
    const Picture img{data, w, h};
    long white = 0, midTones = 0;
    long hues[12] = {};        // group-coloured pixels per 30-degree hue bucket
    long centreHues[12] = {};  // the same in the middle of the screen
    long strokes = 0;
    for (int y = 0; y < h; ++y) {
        int run = 0;
        bool runStartsOnColour = false;
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = img.at(x, y);
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) ++white;
            Hsv c = hsv(p);
            if (c.v > 0.15f && c.v < 0.92f) ++midTones;
            if (groupColour(c)) {
                int bucket = static_cast<int>(c.h / 30.0f) % 12;
                ++hues[bucket];
                if (x > w * 35 / 100 && x < w * 65 / 100 && y > h / 4 && y < h * 3 / 4) ++centreHues[bucket];
            }
            // A stroke's edge may have one anti-aliased pixel between the light glyph and the
            // colour or outline round it.
            if (light(c)) {
                if (run == 0) {
                    runStartsOnColour = (x > 0 && colourOrShade(hsv(p - 4))) || (x > 1 && colourOrShade(hsv(p - 8)));
                }
                ++run;
            } else {
                if (run > 0 && run <= 8 && runStartsOnColour &&
                    (colourOrShade(c) || (x + 1 < w && colourOrShade(hsv(p + 4))))) {
                    ++strokes;
                }
                run = 0;
            }
        }
    }
    const long pixels = static_cast<long>(w) * h;
    int player = static_cast<int>(std::max_element(centreHues, centreHues + 12) - centreHues);
    int otherColours = 0;
    for (int b = 0; b < 12; ++b) {
        if (b != player && hues[b] >= 40) ++otherColours;
    }
    std::string missing;
    const std::string edges = clippedEdges(img);
    int texts = argc == 3 ? checkTexts(img, argv[2], missing) : 0;
    stbi_image_free(data);
    std::printf("screenshot_check: %dx%d white %.2f%% mid-tones %.0f%% clipped-edges [%s ] player-colour %d-%d deg %ld px, "
                "other-colours %d, text-strokes %ld, texts-checked %d\n",
                w, h, 100.0 * static_cast<double>(white) / static_cast<double>(pixels),
                100.0 * static_cast<double>(midTones) / static_cast<double>(pixels), edges.c_str(), player * 30,
                player * 30 + 30, centreHues[player], otherColours, strokes, texts);
    if (w < 320 || h < 240) missing += " size";
    if (white * 100 >= pixels * 3) missing += " white-under-3%";
    if (!edges.empty()) missing += " unclipped-edges";
    if (midTones * 2 < pixels) missing += " scene";
    if (centreHues[player] < 150) missing += " player-crowd";
    if (otherColours < 3) missing += " other-crowds";
    if (strokes < 30) missing += " text";
    if (!missing.empty()) {
        std::fprintf(stderr, "screenshot_check: %s lacks:%s\n", argv[1], missing.c_str());
        return 1;
    }
    return 0;
}
