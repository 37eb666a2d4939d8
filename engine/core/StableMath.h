#pragma once
// Trigonometry that gives the same bits on every build: the gameplay's angles go through
// these instead of the C library's, whose sinf, tanf, atan2f and hypotf differ between
// libraries (glibc, the browser build's) in the last bit for some inputs, enough for a replay
// to part from its recording. Each function works in double precision with nothing but
// + - * / and sqrt (rounded the same everywhere by IEEE 754), fixed polynomials and a fixed
// range reduction, and the source is compiled without fused multiply-adds; the float result
// is within one unit in the last place of the exact value.
//
// Arguments are meant for game angles and lengths: sin, cos and tan lose accuracy (not
// sameness) beyond |x| of about a million radians. NaN in gives NaN out; the zeros and
// infinities behave as the C functions say.

namespace engine::core::stable {

float sin(float x);
float cos(float x);
void sincos(float x, float& sinOut, float& cosOut);
float tan(float x);
// The angle of (x, y) in [-pi, pi], as std::atan2(y, x).
float atan2(float y, float x);
float asin(float x);  // NaN outside [-1, 1]
float acos(float x);  // NaN outside [-1, 1]
// sqrt(x * x + y * y) without overflow or underflow on the way.
float hypot(float x, float y);

}  // namespace engine::core::stable
