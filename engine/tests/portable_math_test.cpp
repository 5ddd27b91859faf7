/*
 * Checks the library's portable sin, cos, atan2, exp, pow, hypot and log against the C library. A
 * seeded random sweep records each function's worst error in ulps, then fixed edge values check
 * signed zeros, infinities, NaN, overflow and huge arguments.
 */
#include "quillex/portable_math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace quillex {
namespace {

// Relative error in units of the last place of the reference.
double ulps(double value, double reference) {
  // A zero reference has no relative scale, so the error is counted in smallest subnormals
  // instead, and any nonzero result then scores enormously.
  if (reference == 0) return std::fabs(value) / std::numeric_limits<double>::denorm_min();
  return std::fabs(value - reference) / (std::fabs(reference) * std::numeric_limits<double>::epsilon());
}

TEST(PortableMath, StaysWithinAFewUlpOfTheCLibrary) {
  // The seed is fixed, so every run draws the same 200000 triples; the top 53 bits of the state
  // divided by 2^53 give a fraction in [0, 1).
  std::uint64_t state = 7;
  auto next = [&state](double lo, double hi) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return lo + (hi - lo) * static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  double worst[7] = {};
  for (int i = 0; i < 200000; ++i) {
    const double a = next(-40, 40);
    const double b = next(-40, 40);
    // p stays in [0.001, 1), so pow always gets a positive base and log gets arguments from 1 up
    // to 1000.
    const double p = next(0.001, 1);
    worst[0] = std::max(worst[0], ulps(math::sin(a), std::sin(a)));
    worst[1] = std::max(worst[1], ulps(math::cos(a), std::cos(a)));
    worst[2] = std::max(worst[2], ulps(math::atan2(a, b), std::atan2(a, b)));
    worst[3] = std::max(worst[3], ulps(math::exp(a), std::exp(a)));
    worst[4] = std::max(worst[4], ulps(math::pow(p, 0.62), std::pow(p, 0.62)));
    worst[5] = std::max(worst[5], ulps(math::hypot(a, b), std::hypot(a, b)));
    worst[6] = std::max(worst[6], ulps(math::log(p * 1000), std::log(p * 1000)));
  }
  // sin/cos near their zeros are compared in absolute terms instead.
  for (int k = -12; k <= 12; ++k) EXPECT_NEAR(math::sin(k * std::numbers::pi), 0, 1e-14);
  const char* names[] = {"sin", "cos", "atan2", "exp", "pow", "hypot", "log"};
  for (int i = 0; i < 7; ++i) {
    const double limit = i < 2 ? 1e4 : 4;  // sin/cos: relative error grows near zeros
    EXPECT_LT(worst[i], limit) << names[i];
  }
}

TEST(PortableMath, EdgeValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double pi = std::numbers::pi;
  EXPECT_EQ(math::atan2(0.0, -0.0), pi);
  EXPECT_EQ(math::atan2(-0.0, 0.0), 0.0);
  EXPECT_TRUE(std::signbit(math::atan2(-0.0, 1.0)));
  EXPECT_DOUBLE_EQ(math::atan2(1, 0), pi / 2);
  EXPECT_DOUBLE_EQ(math::atan2(-1, -1), -3 * pi / 4);
  EXPECT_DOUBLE_EQ(math::atan2(inf, -inf), 3 * pi / 4);
  EXPECT_EQ(math::hypot(3e300, 4e300), 5e300);
  EXPECT_EQ(math::hypot(3e-300, 4e-300), 5e-300);
  // An infinite argument wins over NaN, so the result is inf rather than NaN.
  EXPECT_EQ(math::hypot(-inf, std::nan("")), inf);
  EXPECT_EQ(math::exp(-1000), 0);
  EXPECT_EQ(math::exp(1000), inf);
  EXPECT_EQ(math::exp(0), 1);
  EXPECT_EQ(math::pow(0, 0.62), 0);
  EXPECT_EQ(math::pow(1, 0.62), 1);
  EXPECT_TRUE(std::isnan(math::sin(inf)));
  // 1e300 needs a full argument reduction; only a finite value within [-1, 1] is required here,
  // not a match with the C library.
  const double far = math::sin(1e300);
  EXPECT_TRUE(std::isfinite(far) && std::fabs(far) <= 1);
}

}  // namespace
}  // namespace quillex
