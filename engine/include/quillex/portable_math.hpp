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
// sqrt(x² + y²) computed the way browsers compute Math.hypot (scaled by the
// larger magnitude), which also keeps huge coordinates from overflowing.
double hypot(double x, double y);

// Math.min / Math.max: a NaN operand wins (broken geometry stays broken and
// is dropped later instead of turning into plausible numbers); +0 counts as
// larger than -0.
double jsMin(double a, double b);
double jsMax(double a, double b);

}  // namespace quillex::math
