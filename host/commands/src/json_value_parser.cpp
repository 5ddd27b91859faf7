// A strict JSON parser for the update manifest. Qt's own parser (6.4) rejects
// a bare string or number at the top and nests far deeper than we allow, so
// the manifest is parsed here, straight into Qt's JSON types.
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <string_view>

#include "quillex_host/update_manifest.hpp"

namespace quillex::host {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the well-formed UTF-8 sequence at text[0], or 0 when it is not
// one (overlong forms, surrogates and code points past U+10FFFF included).
qsizetype utf8SequenceLength(const unsigned char* text, qsizetype available) {
  const unsigned char lead = text[0];
  qsizetype length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (length > available || text[1] < low || text[1] > high) return 0;
  for (qsizetype i = 2; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
  }
  return length;
}

// The decimal order of magnitude of a JSON number's text, to tell a number
// too large for a double from one too small for it.
long long decimalOrder(std::string_view number) {
  const std::size_t exponentAt = number.find_first_of("eE");
  long long exponent = 0;
  if (exponentAt != std::string_view::npos) {
    std::string_view digits = number.substr(exponentAt + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  const std::string_view mantissa = number.substr(0, exponentAt);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  for (std::size_t i = 0; i < mantissa.size(); ++i) {
    if (mantissa[i] < '1' || mantissa[i] > '9') continue;
    const long long position = i < point ? static_cast<long long>(point - i - 1) : -static_cast<long long>(i - point);
    return position + exponent;
  }
  return 0;
}

class Parser {
 public:
  Parser(QByteArrayView bytes, int maxDepth) : text_(bytes.data(), bytes.size()), maxDepth_(maxDepth) {}

  JsonParseResult parse() {
    // A byte-order mark is how some Windows editors start UTF-8 files; the
    // browser's own JSON reading skips it too.
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    JsonParseResult result;
    skipWhiteSpace();
    if (!parseValue(result.value)) return failure();
    skipWhiteSpace();
    if (pos_ < text_.size()) {
      fail("unexpected content after the value");
      return failure();
    }
    return result;
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  void skipWhiteSpace() {
    while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
  }

  bool fail(const char* message) {
    if (message_.isEmpty()) message_ = QString::fromUtf8(message);
    return false;
  }

  JsonParseResult failure() const {
    qsizetype line = 1;
    qsizetype lineStart = 0;
    for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        lineStart = static_cast<qsizetype>(i) + 1;
      }
    }
    const qsizetype column = static_cast<qsizetype>(pos_) - lineStart + 1;
    return {QJsonValue(QJsonValue::Undefined),
            QStringLiteral("%1 at line %2 column %3").arg(message_).arg(line).arg(column)};
  }

  bool parseValue(QJsonValue& out) {
    if (atEnd()) return fail("unexpected end of input, expected a value");
    switch (peek()) {
      case '{':
        return parseObject(out);
      case '[':
        return parseArray(out);
      case '"': {
        QString text;
        if (!parseString(text)) return false;
        out = text;
        return true;
      }
      case 't':
        return parseWord("true", QJsonValue(true), out);
      case 'f':
        return parseWord("false", QJsonValue(false), out);
      case 'n':
        return parseWord("null", QJsonValue(QJsonValue::Null), out);
      default:
        if (peek() == '-' || isDigit(peek())) return parseNumber(out);
        return fail("expected a value");
    }
  }

  bool parseWord(std::string_view word, const QJsonValue& value, QJsonValue& out) {
    if (text_.substr(pos_, word.size()) != word) return fail("expected a value");
    pos_ += word.size();
    out = value;
    return true;
  }

  bool enter() {
    if (++depth_ > maxDepth_) return fail(nestingMessage().c_str());
    ++pos_;
    skipWhiteSpace();
    return true;
  }

  std::string nestingMessage() const { return "nesting exceeds the depth limit of " + std::to_string(maxDepth_); }

  bool parseArray(QJsonValue& out) {
    if (!enter()) return false;
    QJsonArray array;
    if (!atEnd() && peek() == ']') {
      ++pos_;
    } else {
      for (;;) {
        QJsonValue item;
        if (!parseValue(item)) return false;
        array.append(item);
        skipWhiteSpace();
        if (atEnd()) return fail("unexpected end of input in an array");
        const char next = text_[pos_++];
        if (next == ']') break;
        if (next != ',') return --pos_, fail("expected ',' or ']'");
        skipWhiteSpace();
      }
    }
    --depth_;
    out = array;
    return true;
  }

  bool parseObject(QJsonValue& out) {
    if (!enter()) return false;
    QJsonObject object;
    if (!atEnd() && peek() == '}') {
      ++pos_;
    } else {
      for (;;) {
        if (atEnd()) return fail("unexpected end of input in an object");
        if (peek() != '"') return fail("expected a string key");
        QString key;
        if (!parseString(key)) return false;
        skipWhiteSpace();
        if (atEnd()) return fail("unexpected end of input in an object");
        if (peek() != ':') return fail("expected ':'");
        ++pos_;
        skipWhiteSpace();
        QJsonValue value;
        if (!parseValue(value)) return false;
        object.insert(key, value);  // a repeated key keeps its last value, as browsers do
        skipWhiteSpace();
        if (atEnd()) return fail("unexpected end of input in an object");
        const char next = text_[pos_++];
        if (next == '}') break;
        if (next != ',') return --pos_, fail("expected ',' or '}'");
        skipWhiteSpace();
      }
    }
    --depth_;
    out = object;
    return true;
  }

  bool parseHex4(char16_t& unit) {
    if (text_.size() - pos_ < 4) return fail("invalid \\u escape");
    int value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hexValue(text_[pos_ + i]);
      if (digit < 0) return fail("invalid \\u escape");
      value = value * 16 + digit;
    }
    pos_ += 4;
    unit = static_cast<char16_t>(value);
    return true;
  }

  // After the backslash and 'u' of an escape; pairs surrogate escapes.
  bool parseUnicodeEscape(QString& out) {
    char16_t unit = 0;
    if (!parseHex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("unpaired surrogate in a \\u escape");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      char16_t low = 0;
      if (text_.substr(pos_, 2) != "\\u") return fail("unpaired surrogate in a \\u escape");
      pos_ += 2;
      if (!parseHex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail("unpaired surrogate in a \\u escape");
      out += QChar(unit);
      out += QChar(low);
      return true;
    }
    out += QChar(unit);
    return true;
  }

  bool parseEscape(QString& out) {
    ++pos_;  // the backslash
    if (atEnd()) return fail("unexpected end of input in a string");
    const char kind = text_[pos_++];
    switch (kind) {
      case '"':
      case '\\':
      case '/':
        out += QChar(kind);
        return true;
      case 'b':
        out += QChar(u'\b');
        return true;
      case 'f':
        out += QChar(u'\f');
        return true;
      case 'n':
        out += QChar(u'\n');
        return true;
      case 'r':
        out += QChar(u'\r');
        return true;
      case 't':
        out += QChar(u'\t');
        return true;
      case 'u':
        return parseUnicodeEscape(out);
      default:
        --pos_;
        return fail("invalid escape in a string");
    }
  }

  bool parseString(QString& out) {
    ++pos_;  // the opening quote
    for (;;) {
      const std::size_t runStart = pos_;
      while (!atEnd()) {
        const auto byte = static_cast<unsigned char>(peek());
        if (byte == '"' || byte == '\\' || byte < 0x20) break;
        if (byte < 0x80) {
          ++pos_;
          continue;
        }
        const auto* at = reinterpret_cast<const unsigned char*>(text_.data() + pos_);
        const qsizetype length = utf8SequenceLength(at, static_cast<qsizetype>(text_.size() - pos_));
        if (length == 0) return fail("invalid UTF-8 in a string");
        pos_ += static_cast<std::size_t>(length);
      }
      out += QString::fromUtf8(text_.data() + runStart, static_cast<qsizetype>(pos_ - runStart));
      if (atEnd()) return fail("unexpected end of input in a string");
      if (peek() == '"') {
        ++pos_;
        return true;
      }
      if (peek() == '\\') {
        if (!parseEscape(out)) return false;
        continue;
      }
      return fail("control character in a string");
    }
  }

  bool skipDigits() {
    const std::size_t start = pos_;
    while (!atEnd() && isDigit(peek())) ++pos_;
    return pos_ > start;
  }

  bool parseNumber(QJsonValue& out) {
    const std::size_t start = pos_;
    if (peek() == '-') ++pos_;
    if (!atEnd() && peek() == '0') {
      ++pos_;
    } else if (!skipDigits()) {
      return fail("invalid number");
    }
    bool integral = true;
    if (!atEnd() && peek() == '.') {
      ++pos_;
      integral = false;
      if (!skipDigits()) return fail("invalid number");
    }
    if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
      ++pos_;
      integral = false;
      if (!atEnd() && (peek() == '+' || peek() == '-')) ++pos_;
      if (!skipDigits()) return fail("invalid number");
    }
    const std::string_view number = text_.substr(start, pos_ - start);
    const char* first = number.data();
    const char* last = first + number.size();
    if (integral) {
      long long whole = 0;
      if (std::from_chars(first, last, whole).ec == std::errc()) {
        out = QJsonValue(static_cast<qint64>(whole));
        return true;
      }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range) {
      // Too small rounds to zero, as in browsers; too large has no JSON form.
      if (decimalOrder(number) > 0) return pos_ = start, fail("number out of range");
      value = number.front() == '-' ? -0.0 : 0.0;
    } else if (error != std::errc() || end != last) {
      return pos_ = start, fail("invalid number");
    }
    out = QJsonValue(value);
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  int maxDepth_;
  QString message_;
};

}  // namespace

JsonParseResult parseJsonValue(QByteArrayView bytes, int maxDepth) { return Parser(bytes, maxDepth).parse(); }

}  // namespace quillex::host
