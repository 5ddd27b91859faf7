/*
 * Computes sin, cos, atan2, exp, log, pow, hypot and a max/min pair using arithmetic, floor, fmod,
 * sqrt, frexp and ldexp rather than the library's transcendental functions. sin and cos share
 * reduce, which splits an angle into a quarter-turn count and a small remainder, then pick
 * sinKernel or cosKernel and a sign by quarter. atan2 settles zero, infinite and NaN inputs first
 * and folds the rest into atanUnit on [0, 1]. exp and log each scale by a power of two and sum a
 * fixed-length series; pow is exp(y * log(x)).
 */
#include "quillex/portable_math.hpp"

#include <cmath>
#include <limits>
#include <numbers>

namespace quillex::math {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kInf = std::numeric_limits<double>::infinity();

// pi/2 split into a 33-bit head and its tail, so n * head is exact.
constexpr double kPio2Hi = 1.57079632673412561417e+00;
constexpr double kPio2Lo = 6.07710050650619224932e-11;

// Taylor/minimax kernels on [-pi/4, pi/4].
double sinKernel(double r) {
  // Horner form in z = r*r; the correction r*z*p is added to r last, so the small terms do not
  // swamp r.
  const double z = r * r;
  const double p =
      -1.66666666666666324348e-01 +
      z * (8.33333333332248946124e-03 +
           z * (-1.98412698298579493134e-04 +
                z * (2.75573137070700676789e-06 + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10))));
  return r + r * z * p;
}

double cosKernel(double r) {
  const double z = r * r;
  const double p =
      4.16666666666666019037e-02 +
      z * (-1.38888888888741095749e-03 +
           z * (2.48015872894767294178e-05 + z * (-2.75573143513906633035e-07 +
                                                  z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11))));
  // w = 1 - z/2 loses bits in the subtraction; ((1 - w) - half) recovers that rounding error and
  // adds it back with the z*z terms.
  const double half = 0.5 * z;
  const double w = 1.0 - half;
  return w + (((1.0 - w) - half) + z * z * p);
}

// x = n * pi/2 + r with |r| <= ~pi/4; returns n mod 4.
int reduce(double x, double& r) {
  if (std::fabs(x) > 1e6) x = std::fmod(x, 2 * kPi);  // exact; far angles lose precision, not determinism
  // n is the nearest whole number of quarter turns: x = 2.0 gives 2 * 0.6366 + 0.5 = 1.77, floor
  // 1, so r = 2 - pi/2 ≈ 0.429.
  const double n = std::floor(x * (2 / kPi) + 0.5);
  r = (x - n * kPio2Hi) - n * kPio2Lo;
  const long q = static_cast<long>(n);
  // Maps negative counts into 0..3: n = -1 gives -1 % 4 = -1, then (-1 + 4) % 4 = 3.
  return static_cast<int>(((q % 4) + 4) % 4);
}

// atan on [0, 1].
double atanUnit(double z) {
  double offset = 0;
  if (z > 0.41421356237309503) {  // tan(pi/8): fold [tan(pi/8), 1] around pi/4
    // Uses atan(z) = pi/4 + atan((z - 1) / (z + 1)); the folded z is zero or negative.
    z = (z - 1) / (z + 1);
    offset = kPi / 4;
  }
  // Halve the angle once more so the series converges fast: |z| <= 0.2.
  const double half = z / (1 + std::sqrt(1 + z * z));
  const double s = half * half;
  double sum = 0;
  // Builds the series from k = 25 down to 3 in Horner form; k % 4 == 1 (5, 9, ...) gets a plus
  // sign, 3, 7, ... a minus.
  for (int k = 25; k >= 3; k -= 2) sum = (k % 4 == 1 ? 1.0 : -1.0) / k + s * sum;
  // sum now holds -1/3 + s/5 - ...; atan(half) = half + half * s * sum.
  return offset + 2 * (half + half * s * sum);
}

}  // namespace

double sin(double x) {
  if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
  // Tiny inputs are returned as is, which also keeps the sign of -0.
  if (std::fabs(x) < 1e-300) return x;
  double r;
  // Quarter 1 means sin(pi/2 + r) = cos(r); quarter 2 flips the sign, and quarter 3 gives -cos(r).
  switch (reduce(x, r)) {
    case 0:
      return sinKernel(r);
    case 1:
      return cosKernel(r);
    case 2:
      return -sinKernel(r);
    default:
      return -cosKernel(r);
  }
}

double cos(double x) {
  if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
  double r;
  // Quarter 1 gives cos(pi/2 + r) = -sin(r); quarter 3 gives sin(r).
  switch (reduce(x, r)) {
    case 0:
      return cosKernel(r);
    case 1:
      return -sinKernel(r);
    case 2:
      return -cosKernel(r);
    default:
      return sinKernel(r);
  }
}

double atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
  const bool negativeY = std::signbit(y);
  const bool negativeX = std::signbit(x);
  double a;
  if (y == 0 && x == 0) {
    // Signed zeros decide: x = -0 gives pi, and y's sign bit is applied at the end, so atan2(-0,
    // -0) = -pi.
    a = negativeX ? kPi : 0;
  } else if (std::isinf(x) && std::isinf(y)) {
    a = negativeX ? 3 * kPi / 4 : kPi / 4;
  } else if (std::isinf(x) || y == 0) {
    a = negativeX ? kPi : 0;
  } else if (std::isinf(y) || x == 0) {
    a = kPi / 2;
  } else {
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    // The ratio passed on is never above 1: y = 2, x = 1 gives pi/2 - atanUnit(0.5).
    a = ay <= ax ? atanUnit(ay / ax) : kPi / 2 - atanUnit(ax / ay);
    if (negativeX) a = kPi - a;
  }
  // y's sign bit, not its comparison with zero, sets the sign, so -0 yields a negative result.
  return negativeY ? -a : a;
}

double exp(double x) {
  if (std::isnan(x)) return x;
  if (x > 709.782712893384) return kInf;
  if (x < -745.1332191019412) return 0;
  constexpr double kLn2Hi = 6.93147180369123816490e-01;
  constexpr double kLn2Lo = 1.90821492927058770002e-10;
  // x = 1 gives k = floor(1.4427 + 0.5) = 1 and r ≈ 0.3069; the series gives about 1.359, and
  // ldexp doubles it to about 2.718.
  const double k = std::floor(x / std::numbers::ln2 + 0.5);
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;  // |r| <= ~0.35
  double sum = 1;
  // Horner form of the Taylor series 1 + r + r^2/2! + ... + r^17/17!.
  for (int n = 17; n >= 1; --n) sum = 1 + sum * r / n;
  return std::ldexp(sum, static_cast<int>(k));
}

double log(double x) {
  if (std::isnan(x) || x < 0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0) return -kInf;
  if (std::isinf(x)) return kInf;
  int e;
  double m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1)
  // Moves m into [sqrt(2)/2, sqrt(2)) so s stays small: x = 0.6 gives m = 1.2, e = -1.
  if (m < std::numbers::sqrt2 / 2) {
    m *= 2;
    e -= 1;
  }
  // log(m) = 2 atanh(s), s = (m - 1) / (m + 1), |s| <= 0.172.
  const double s = (m - 1) / (m + 1);
  const double s2 = s * s;
  double sum = 0;
  for (int k = 25; k >= 3; k -= 2) sum = 1.0 / k + s2 * sum;
  return e * std::numbers::ln2 + 2 * (s + s * s2 * sum);
}

double pow(double x, double y) {
  // Checked before the NaN test, so pow(NaN, 0) is 1.
  if (y == 0) return 1;
  // Any negative base is NaN here, integer exponents included.
  if (std::isnan(x) || std::isnan(y) || x < 0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0) return y > 0 ? 0 : kInf;
  // Also returns 1 for an infinite y.
  if (x == 1) return 1;
  return exp(y * log(x));
}

double hypot(double x, double y) {
  const double a = std::fabs(x);
  const double b = std::fabs(y);
  // Infinity is checked before NaN, so hypot(inf, NaN) is infinity.
  if (std::isinf(a) || std::isinf(b)) return kInf;
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  // Dividing by the larger magnitude keeps the squares from overflowing: 3e200 and 4e200 become
  // 0.75 and 1, sqrt(1.5625) = 1.25, times 4e200 gives 5e200.
  const double scale = a > b ? a : b;
  if (scale == 0) return 0;
  const double na = a / scale;
  const double nb = b / scale;
  return std::sqrt(na * na + nb * nb) * scale;
}

double jsMax(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  // Equal values differ only as +0 and -0; the one without a sign bit wins, so jsMax(-0, +0) is
  // +0.
  if (a == b) return std::signbit(a) ? b : a;
  return a > b ? a : b;
}

double jsMin(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  // Here the signed zero wins: jsMin(+0, -0) is -0.
  if (a == b) return std::signbit(a) ? a : b;
  return a < b ? a : b;
}

}  // namespace quillex::math
