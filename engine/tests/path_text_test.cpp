#include "quillex/path_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace quillex {
namespace {

struct NumberCase {
  double value;
  const char* shortest;
  const char* rounded;
};

// Expected texts are what JavaScript prints for String(v) and
// String(Math.round(v * 1000) / 1000).
TEST(PathText, WritesNumbersLikeJavaScript) {
  const NumberCase cases[] = {
      {0, "0", "0"},
      {-0.0, "0", "0"},
      {-0.0004, "-0.0004", "0"},
      {12.5, "12.5", "12.5"},
      {40.0, "40", "40"},
      {1.0 / 3, "0.3333333333333333", "0.333"},
      {0.1 + 0.2, "0.30000000000000004", "0.3"},
      {2.0005, "2.0005", "2.001"},
      {-2.0005, "-2.0005", "-2.001"},  // -2000.5000000000002 after scaling
      {-1.5, "-1.5", "-1.5"},
      {1e21, "1e+21", "1e+21"},
      {123456789012, "123456789012", "123456789012"},
      {1e-7, "1e-7", "0"},
      {1.5e-6, "0.0000015", "0"},
      {1234.56789, "1234.56789", "1234.568"},
      {5e-324, "5e-324", "0"},
      // Too large to scale: kept as it is rather than written as "Infinity".
      {1.7976931348623157e308, "1.7976931348623157e+308", "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) {
    std::string shortest;
    appendNumber(shortest, c.value);
    EXPECT_EQ(shortest, c.shortest) << c.value;
    std::string rounded;
    appendRounded(rounded, c.value);
    EXPECT_EQ(rounded, c.rounded) << c.value;
  }
}

TEST(PathText, RoundsHalvesUpwards) {
  EXPECT_EQ(roundThousandth(0.0005), 0.001);
  EXPECT_EQ(roundThousandth(-0.0015), -0.001);
  // Math.round(0.49999999999999994) is 0, not 1.
  EXPECT_EQ(roundThousandth(0.00049999999999999994), 0);
}

// appendRounded writes ordinary coordinates by whole thousandths instead of
// the general shortest-digits search; both must give the same text.
TEST(PathText, RoundedTextIsTheShortestFormOfTheRoundedNumber) {
  std::uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(state >> 11) / 9007199254740992.0;  // [0, 1)
  };
  std::vector<double> values{0.0005,           -0.0005, 0.0015, -0.0015,      999.9995,  -999.9995,
                             99999999999.9995, 1e11,    -1e11,  1e11 - 0.001, 0.1 + 0.2, -99999999999.9995};
  for (int i = 0; i < 200000; ++i) {
    const double magnitude = std::pow(10.0, -4 + 16 * next());  // 1e-4 .. 1e12
    values.push_back((next() < 0.5 ? -1 : 1) * magnitude * next());
    // Exact halves of a thousandth, where the rounding direction shows.
    values.push_back(std::floor(magnitude * next()) / 1000 + 0.0005);
  }
  for (double value : values) {
    std::string fast;
    appendRounded(fast, value);
    std::string general;
    appendNumber(general, roundThousandth(value));
    ASSERT_EQ(fast, general) << value;
  }
}

TEST(PathText, NonFiniteNeverReachesText) {
  std::string out;
  appendNumber(out, std::numeric_limits<double>::quiet_NaN());
  appendRounded(out, std::numeric_limits<double>::infinity());
  EXPECT_EQ(out, "00");
}

}  // namespace
}  // namespace quillex
