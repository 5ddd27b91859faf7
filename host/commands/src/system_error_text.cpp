// Error texts and name conversion for what the operating system reports.
#include "quillex_host/system_error_text.hpp"

#include <cstdio>

namespace quillex::host {
namespace {

// The six characters isspace accepts in the C locale, tested directly so that the current locale
// has no say.
bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trimAscii(std::string_view text) {
  while (!text.empty() && isAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isAsciiSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Encodes one code point as 1 to 4 bytes by range. The callers here pass at most 0x10FFFF, and
// utf8FromUtf16 passes no lone surrogates.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool isUnicodeSpace(char32_t cp) {
  return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
         cp == 0x202F || cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

}  // namespace

std::string systemErrorText(std::string_view description, std::uint32_t code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  const std::string_view trimmed = trimAscii(description);
  // Example: code 5 with " Access is denied.\r\n" gives "Access is denied. (0x00000005)"; a blank
  // description gives just "0x00000005".
  if (trimmed.empty()) return hex;
  std::string text(trimmed);
  text += " (";
  text += hex;
  text += ')';
  return text;
}

std::string utf8FromUtf16(std::u16string_view text) {
  std::string out;
  // One byte per unit is only a lower bound; non-ASCII text grows past it.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A high surrogate without its pair, or a lone low one, becomes one U+FFFD per unit.
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

bool isBlank(std::string_view utf8) {
  // An empty string counts as blank, since the loop never runs.
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      if (!isAsciiSpace(static_cast<char>(lead))) return false;
      ++i;
      continue;
    }
    // Decode just enough to recognise the few non-ASCII spaces; anything
    // else, including broken UTF-8, is visible content.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // A continuation byte in lead position has length 0, and a sequence cut off by the end is
    // incomplete; both count as content.
    if (length == 0 || i + length > utf8.size()) return false;
    // 0x7F >> length keeps the lead's payload bits. For example, E3 80 80 gives 0x3, then 0xC0,
    // then 0x3000, a space, so the text stays blank.
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!isUnicodeSpace(cp)) return false;
    i += length;
  }
  return true;
}

}  // namespace quillex::host
