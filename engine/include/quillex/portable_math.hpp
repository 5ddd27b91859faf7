// Transcendental functions with the same bits on every build. The C
// libraries of the native and the WebAssembly builds round sin, exp, hypot
// and friends differently in the last bit, which shows in unrounded path
// text; these are written in plain IEEE arithmetic (no fused multiply-add,
// no library calls except the exactly rounded sqrt, floor, frexp, ldexp and
// fmod), so a stroke gives the same bytes everywhere. Accuracy: a few ulp.
#pragma once

namespace quillex::math {

double sin(double x);
double cos(double x);
double atan2(double y, double x);
double exp(double x);
double log(double x);
// x^y for x >= 0 (pressure curves); negative x gives NaN.
double pow(double x, double y);
// sqrt(x² + y²) without overflow or underflow on the way.
double hypot(double x, double y);

}  // namespace quillex::math
