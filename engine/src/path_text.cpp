#include "quillex/path_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace quillex {

double roundThousandth(double value) {
  const double scaled = value * 1000;
  if (!std::isfinite(scaled)) return value;  // already beyond thousandths
  // Math.round: halves go towards +infinity, computed without the x + 0.5
  // rounding error.
  double whole = std::floor(scaled);
  if (scaled - whole >= 0.5) whole += 1;
  return whole / 1000;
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
  std::string digits;
  digits.reserve(20);
  for (char c : text.substr(0, ePos))
    if (c != '.') digits.push_back(c);
  const int exponent = std::atoi(std::string(text.substr(ePos + 1)).c_str());
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // position of the decimal point
  if (negative) out.push_back('-');
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(digits, 0, static_cast<std::size_t>(n));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(n), std::string::npos);
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(digits, 1, std::string::npos);
    }
    out.push_back('e');
    out.push_back(n - 1 >= 0 ? '+' : '-');
    out += std::to_string(std::abs(n - 1));
  }
}

void appendRounded(std::string& out, double value) { appendNumber(out, roundThousandth(value)); }

}  // namespace quillex
