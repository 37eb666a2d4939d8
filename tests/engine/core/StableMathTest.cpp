#include "engine/core/StableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace stable = engine::core::stable;

namespace {

uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Distance in units in the last place between a float and the exact value (a double).
double ulps(float got, double exact) {
    const float nearest = static_cast<float>(exact);
    const float next = std::nextafter(nearest, std::numeric_limits<float>::infinity());
    const double ulp = std::fabs(static_cast<double>(next) - static_cast<double>(nearest));
    return std::fabs(static_cast<double>(got) - exact) / (ulp > 0 ? ulp : 1e-45);
}

// Evenly spread floats over [lo, hi], both ends included.
std::vector<float> sweep(float lo, float hi, int n) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(lo + (hi - lo) * static_cast<float>(i) / static_cast<float>(n - 1));
    return v;
}

}  // namespace

// Against the double-precision C library, rounded: never more than one unit in the last place
// off, over the ranges the game uses and beyond.
TEST(StableMath, WithinOneUlpOfTheExactValue) {
    struct Case {
        const char* name;
        std::function<float(float)> stable;
        std::function<double(double)> exact;
        float lo, hi;
    };
    const std::vector<Case> cases = {
        {"sin", stable::sin, [](double x) { return std::sin(x); }, -1000.0f, 1000.0f},
        {"cos", stable::cos, [](double x) { return std::cos(x); }, -1000.0f, 1000.0f},
        {"sin small", stable::sin, [](double x) { return std::sin(x); }, -1e-3f, 1e-3f},
        {"tan", stable::tan, [](double x) { return std::tan(x); }, -1.5f, 1.5f},
        {"asin", stable::asin, [](double x) { return std::asin(x); }, -1.0f, 1.0f},
        {"acos", stable::acos, [](double x) { return std::acos(x); }, -1.0f, 1.0f},
        {"atan2 (y, 1)", [](float y) { return stable::atan2(y, 1.0f); }, [](double y) { return std::atan2(y, 1.0); },
         -50.0f, 50.0f},
        {"atan2 (1, x)", [](float x) { return stable::atan2(1.0f, x); }, [](double x) { return std::atan2(1.0, x); },
         -50.0f, 50.0f},
        {"atan2 (-3, x)", [](float x) { return stable::atan2(-3.0f, x); },
         [](double x) { return std::atan2(-3.0, x); }, -0.01f, 0.01f},
        {"hypot (x, 0.75)", [](float x) { return stable::hypot(x, 0.75f); },
         [](double x) { return std::sqrt(x * x + 0.5625); }, -100.0f, 100.0f},
    };
    for (const Case& c : cases) {
        double worst = 0;
        float at = 0;
        for (float x : sweep(c.lo, c.hi, 200001)) {
            const double e = ulps(c.stable(x), c.exact(x));
            if (e > worst) worst = e, at = x;
        }
        EXPECT_LE(worst, 1.0) << c.name << " is " << worst << " ulp off at " << at;
    }
}

TEST(StableMath, SignedZerosInfinitiesAndNaNs) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float pi = 3.14159265f;
    struct Case {
        const char* what;
        float got, want;
    };
    const Case cases[] = {
        {"sin(+0)", stable::sin(0.0f), 0.0f},
        {"sin(-0)", stable::sin(-0.0f), -0.0f},
        {"cos(0)", stable::cos(0.0f), 1.0f},
        {"tan(-0)", stable::tan(-0.0f), -0.0f},
        {"atan2(+0, +0)", stable::atan2(0.0f, 0.0f), 0.0f},
        {"atan2(-0, +0)", stable::atan2(-0.0f, 0.0f), -0.0f},
        {"atan2(+0, -0)", stable::atan2(0.0f, -0.0f), pi},
        {"atan2(-0, -1)", stable::atan2(-0.0f, -1.0f), -pi},
        {"atan2(2, 0)", stable::atan2(2.0f, 0.0f), pi / 2},
        {"atan2(-2, -0)", stable::atan2(-2.0f, -0.0f), -pi / 2},
        {"atan2(inf, inf)", stable::atan2(inf, inf), pi / 4},
        {"atan2(-inf, -inf)", stable::atan2(-inf, -inf), -3 * pi / 4},
        {"atan2(1, -inf)", stable::atan2(1.0f, -inf), pi},
        {"atan2(-1, inf)", stable::atan2(-1.0f, inf), -0.0f},
        {"atan2(inf, 5)", stable::atan2(inf, 5.0f), pi / 2},
        {"asin(1)", stable::asin(1.0f), pi / 2},
        {"asin(-1)", stable::asin(-1.0f), -pi / 2},
        {"acos(1)", stable::acos(1.0f), 0.0f},
        {"acos(-1)", stable::acos(-1.0f), pi},
        {"hypot(3, 4)", stable::hypot(3.0f, 4.0f), 5.0f},
        {"hypot(-0, 0)", stable::hypot(-0.0f, 0.0f), 0.0f},
        {"hypot(1e30, 1e30)", stable::hypot(1e30f, 1e30f), 1.41421356e30f},
        {"hypot(1e-30, 1e-30)", stable::hypot(1e-30f, 1e-30f), 1.41421356e-30f},
        {"hypot(nan, inf)", stable::hypot(nan, inf), inf},
        {"hypot(-inf, 1)", stable::hypot(-inf, 1.0f), inf},
    };
    for (const Case& c : cases) EXPECT_EQ(bits(c.got), bits(c.want)) << c.what << " = " << c.got;

    const std::pair<const char*, float> nans[] = {
        {"sin(inf)", stable::sin(inf)},       {"cos(-inf)", stable::cos(-inf)},  {"tan(nan)", stable::tan(nan)},
        {"sin(nan)", stable::sin(nan)},       {"atan2(nan, 1)", stable::atan2(nan, 1.0f)},
        {"atan2(1, nan)", stable::atan2(1.0f, nan)}, {"asin(1.5)", stable::asin(1.5f)},
        {"acos(-1.0001)", stable::acos(-1.0001f)},  {"acos(nan)", stable::acos(nan)},
        {"hypot(nan, 1)", stable::hypot(nan, 1.0f)},
    };
    for (const auto& [what, got] : nans) EXPECT_TRUE(std::isnan(got)) << what << " = " << got;
}

TEST(StableMath, SincosIsSinAndCos) {
    for (float x : sweep(-20.0f, 20.0f, 4001)) {
        float s, c;
        stable::sincos(x, s, c);
        ASSERT_EQ(bits(s), bits(stable::sin(x))) << x;
        ASSERT_EQ(bits(c), bits(stable::cos(x))) << x;
    }
}

// The point of the functions: these exact bits on every build. The digest covers every
// function over a spread of inputs; the browser build (Emscripten, WebAssembly) gives the same
// one. A different digest means a compiler setting (fused multiply-adds, fast maths) or a
// change to the functions, which would change how recorded replays play.
TEST(StableMath, TheSameBitsOnEveryBuild) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the results' bits
    auto fold = [&h](float f) {
        uint32_t b = bits(f);
        for (int i = 0; i < 4; ++i) {
            h ^= (b >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    // Inputs made by one division each, which no compiler setting can fuse with anything.
    for (int i = -15000; i <= 15000; ++i) {
        const float x = static_cast<float>(i) / 50.0f;
        float s, c;
        stable::sincos(x, s, c);
        fold(s);
        fold(c);
        fold(stable::tan(x));
        fold(stable::atan2(x, 7.5f - x));
        fold(stable::hypot(x, 1.0f + x / 3.0f));
    }
    for (int i = -10000; i <= 10000; ++i) {
        const float x = static_cast<float>(i) / 10000.0f;
        fold(stable::asin(x));
        fold(stable::acos(x));
    }
    EXPECT_EQ(h, 0xbc09f5610f2480adull) << std::hex << "digest 0x" << h;
}
