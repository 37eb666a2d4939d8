#include "engine/core/StableMath.h"

// Built with -ffp-contract=off (engine/core/CMakeLists.txt): a fused multiply-add rounds once
// where a multiply and an add round twice, so a build that contracted would give other bits.

#include <cmath>
#include <cstdint>
#include <limits>

namespace engine::core::stable {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kTwoOverPi = 0.63661977236758134308;
// pi/2 in two parts: the first has 33 significant bits, so k * kHalfPiHi is exact for the
// quadrant counts k of any argument below a million or so.
constexpr double kHalfPiHi = 1.57079632673412561417e+00;
constexpr double kHalfPiLo = 6.07710050650619224932e-11;

// Taylor series on [-pi/4, pi/4], evaluated in two interleaved halves (shorter chains of
// dependent operations); the first term left out is below 1e-11 of the result there, far
// below a float's resolution.
double sinPoly(double r) {
    const double r2 = r * r, r4 = r2 * r2;
    constexpr double s1 = -1.0 / 6.0, s2 = 1.0 / 120.0, s3 = -1.0 / 5040.0, s4 = 1.0 / 362880.0,
                     s5 = -1.0 / 39916800.0;
    return r + r * r2 * ((s1 + r2 * s2) + r4 * ((s3 + r2 * s4) + r4 * s5));
}

double cosPoly(double r) {
    const double r2 = r * r, r4 = r2 * r2;
    constexpr double c1 = -1.0 / 2.0, c2 = 1.0 / 24.0, c3 = -1.0 / 720.0, c4 = 1.0 / 40320.0,
                     c5 = -1.0 / 3628800.0, c6 = 1.0 / 479001600.0;
    return 1.0 + r2 * ((c1 + r2 * c2) + r4 * ((c3 + r2 * c4) + r4 * (c5 + r2 * c6)));
}

// sin and cos of a finite x in double precision.
void sinCosDouble(double x, double& s, double& c) {
    if (x == 0.0) {  // keeps the zero's sign, which the series would lose
        s = x;
        c = 1.0;
        return;
    }
    // The nearest quadrant count k and k mod 4 (integer conversion truncates the same
    // everywhere; std::floor would be a library call on plain x86-64).
    const double t = x * kTwoOverPi;
    double k;
    int q;
    if (std::fabs(t) < 1e15) {
        const int64_t ki = static_cast<int64_t>(t < 0 ? t - 0.5 : t + 0.5);
        k = static_cast<double>(ki);
        q = static_cast<int>(ki & 3);
    } else {
        k = std::floor(t + 0.5);
        q = static_cast<int>(std::fmod(k, 4.0) + 4.0) & 3;
    }
    const double r = (x - k * kHalfPiHi) - k * kHalfPiLo;
    const double sr = sinPoly(r), cr = cosPoly(r);
    switch (q) {
        case 0: s = sr; c = cr; break;
        case 1: s = cr; c = -sr; break;
        case 2: s = -sr; c = -cr; break;
        default: s = -cr; c = sr; break;
    }
}

// atan(k / 8) for k = 0..8.
constexpr double kAtanEighths[9] = {0.0,
                                    0.12435499454676144,
                                    0.24497866312686414,
                                    0.35877067027057225,
                                    0.4636476090008061,
                                    0.5585993153435624,
                                    0.6435011087932844,
                                    0.7188299996216245,
                                    0.7853981633974483};

// atan(t) for t in [0, 1]: atan(t) = atan(c) + atan((t - c) / (1 + t c)) with c the nearest
// eighth, which leaves |u| <= 1/16 for the series.
double atanUnit(double t) {
    const int k = static_cast<int>(t * 8.0 + 0.5);
    const double c = k / 8.0;
    const double u = (t - c) / (1.0 + t * c);
    const double u2 = u * u;
    constexpr double a1 = -1.0 / 3.0, a2 = 1.0 / 5.0, a3 = -1.0 / 7.0, a4 = 1.0 / 9.0, a5 = -1.0 / 11.0,
                     a6 = 1.0 / 13.0;
    return kAtanEighths[k] + (u + u * u2 * (a1 + u2 * (a2 + u2 * (a3 + u2 * (a4 + u2 * (a5 + u2 * a6))))));
}

double atan2Double(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const double ax = std::fabs(x), ay = std::fabs(y);
    double a;
    if (ay == 0.0) {
        a = std::signbit(x) ? kPi : 0.0;
    } else if (ax == 0.0) {
        a = kHalfPi;
    } else if (std::isinf(ax) || std::isinf(ay)) {
        if (std::isinf(ax) && std::isinf(ay)) a = kPi / 4.0;
        else a = std::isinf(ay) ? kHalfPi : 0.0;
        if (std::isinf(ax) && x < 0) a = kPi - a;
    } else {
        a = ay <= ax ? atanUnit(ay / ax) : kHalfPi - atanUnit(ax / ay);
        if (x < 0) a = kPi - a;
    }
    return std::copysign(a, y);
}

float nan() { return std::numeric_limits<float>::quiet_NaN(); }

}  // namespace

void sincos(float x, float& sinOut, float& cosOut) {
    if (!std::isfinite(x)) {
        sinOut = cosOut = nan();
        return;
    }
    double s, c;
    sinCosDouble(x, s, c);
    sinOut = static_cast<float>(s);
    cosOut = static_cast<float>(c);
}

float sin(float x) {
    float s, c;
    sincos(x, s, c);
    return s;
}

float cos(float x) {
    float s, c;
    sincos(x, s, c);
    return c;
}

float tan(float x) {
    if (!std::isfinite(x)) return nan();
    double s, c;
    sinCosDouble(x, s, c);
    return static_cast<float>(s / c);
}

float atan2(float y, float x) { return static_cast<float>(atan2Double(y, x)); }

float asin(float x) {
    if (!(std::fabs(x) <= 1.0f)) return nan();
    const double d = x;
    return static_cast<float>(atan2Double(d, std::sqrt((1.0 - d) * (1.0 + d))));
}

float acos(float x) {
    if (!(std::fabs(x) <= 1.0f)) return nan();
    const double d = x;
    return static_cast<float>(atan2Double(std::sqrt((1.0 - d) * (1.0 + d)), d));
}

float hypot(float x, float y) {
    if (std::isinf(x) || std::isinf(y)) return std::numeric_limits<float>::infinity();
    // The squares of floats are exact in double and their sum cannot overflow.
    const double dx = x, dy = y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

}  // namespace engine::core::stable
