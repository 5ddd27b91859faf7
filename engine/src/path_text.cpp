#include "quillex/path_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quillex {

namespace {

// Math.round: halves go towards +infinity, computed without the x + 0.5
// rounding error.
double jsRound(double value) {
  double whole = std::floor(value);
  if (value - whole >= 0.5) whole += 1;
  return whole;
}

}  // namespace

double roundThousandth(double value) {
  const double scaled = value * 1000;
  if (!std::isfinite(scaled)) return value;  // already beyond thousandths
  return jsRound(scaled) / 1000;
}

void appendNumber(std::string& out, double value) {
  if (!std::isfinite(value) || value == 0) {
    out.push_back('0');
    return;
  }
  // Shortest round-trip digits and exponent, laid out the way JavaScript's
  // Number#toString does: plain decimals for 1e-7 < |v| < 1e21.
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t ePos = text.find('e');
  // Every number of every path passes through here, so the digits stay on
  // the stack: no allocation and no library parse per number.
  char digits[24];
  std::size_t k = 0;
  for (char c : text.substr(0, ePos))
    if (c != '.') digits[k++] = c;
  // The exponent is written "e+dd" or "e-ddd".
  int exponent = 0;
  for (char c : text.substr(ePos + 2)) exponent = exponent * 10 + (c - '0');
  if (text[ePos + 1] == '-') exponent = -exponent;
  const int n = exponent + 1;  // position of the decimal point
  const int count = static_cast<int>(k);
  const auto u = [](int v) { return static_cast<std::size_t>(v); };
  if (negative) out.push_back('-');
  if (count <= n && n <= 21) {
    out.append(digits, k);
    out.append(u(n - count), '0');
  } else if (0 < n && n <= 21) {
    out.append(digits, u(n));
    out.push_back('.');
    out.append(digits + n, k - u(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(u(-n), '0');
    out.append(digits, k);
  } else {
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(digits + 1, k - 1);
    }
    out.push_back('e');
    out.push_back(n - 1 >= 0 ? '+' : '-');
    out += std::to_string(std::abs(n - 1));
  }
}

namespace {

// Below this many thousandths (|value| < 1e11) a rounded number is a whole
// count W of thousandths with at most 14 digits, and the shortest text of the
// double nearest W / 1000 is W's own digits with the point put back: a
// different decimal of no more digits lies at least 1e-14 of its size away,
// more than the double's spacing there.
constexpr double kPlainThousandths = 1e14;

// "-12.5" for -12500: the integer part, then up to three decimals without
// trailing zeros. Written into a local buffer and appended once, since
// small appends each cost a call in the WebAssembly build.
void appendThousandths(std::string& out, double whole) {
  char buffer[32];
  char* end = buffer;
  if (whole < 0) *end++ = '-';
  const auto count = static_cast<std::uint64_t>(std::fabs(whole));
  end = std::to_chars(end, buffer + sizeof buffer, count / 1000).ptr;
  if (const auto fraction = static_cast<unsigned>(count % 1000); fraction != 0) {
    *end++ = '.';
    *end++ = static_cast<char>('0' + fraction / 100);
    *end++ = static_cast<char>('0' + fraction / 10 % 10);
    *end++ = static_cast<char>('0' + fraction % 10);
    while (end[-1] == '0') --end;
  }
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

}  // namespace

void appendRounded(std::string& out, double value) {
  // Every number of the freehand and nib paths comes through here, and the
  // general shortest-digits search is most of their cost; ordinary page
  // coordinates take the integer route, which writes the same text.
  const double scaled = value * 1000;
  if (std::fabs(scaled) < kPlainThousandths) {
    appendThousandths(out, jsRound(scaled));
    return;
  }
  appendNumber(out, roundThousandth(value));
}

}  // namespace quillex
