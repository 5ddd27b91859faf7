// The update manifest's JSON, read by nlohmann::json and handed on as Qt's
// JSON types. Qt's own parser (6.4) rejects a bare string or number at the top
// and nests far deeper than we allow.
#include <QJsonArray>
#include <QJsonObject>
#include <cstddef>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "quillex_host/update_manifest.hpp"

namespace quillex::host {
namespace {

using Json = nlohmann::json;

// Hands the bytes to the parser one at a time and remembers how far it has
// read: neither the parse callback nor a number overflow says where it is.
class ReadingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  ReadingIterator(const char* at, const char** reached) : at_(at), reached_(reached) {}

  reference operator*() const { return *at_; }
  ReadingIterator& operator++() {
    *reached_ = ++at_;
    return *this;
  }
  ReadingIterator operator++(int) {
    ReadingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const ReadingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  const char** reached_;
};

// Thrown by the parse callback to stop at the first array or object past the
// limit, before the parser reads (or keeps) anything deeper.
struct TooDeep {};

JsonParseResult failure(std::string_view text, std::size_t offset, const std::string& description) {
  qsizetype line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  const auto column = static_cast<qsizetype>(offset - lineStart + 1);
  return {QJsonValue(QJsonValue::Undefined),
          QStringLiteral("%1 at line %2 column %3").arg(QString::fromStdString(description)).arg(line).arg(column)};
}

// nlohmann's own description without its prefix ("[json.exception…] parse
// error at line …: ") and without the echo of the bytes it last read, which
// may be a whole cut-off string of the body.
std::string description(const Json::parse_error& error) {
  std::string message = error.what();
  message.erase(0, message.find(": ") + 2);
  const std::size_t echo = message.find("; last read: '");
  if (echo != std::string::npos) {
    const std::size_t expected = message.rfind("'; expected ");
    message.erase(echo, (expected != std::string::npos && expected > echo ? expected + 1 : message.size()) - echo);
  }
  return message;
}

bool isNumberByte(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// Where the number the parser just read starts: it stopped on the byte after
// the number, or at the end of the text.
std::size_t numberStart(std::string_view text, std::size_t reached) {
  std::size_t end = reached;
  if (end > 0 && !isNumberByte(text[end - 1])) --end;
  while (end > 0 && isNumberByte(text[end - 1])) --end;
  return end;
}

QJsonValue toQt(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      QJsonObject object;
      for (const auto& [key, item] : value.items()) object.insert(QString::fromStdString(key), toQt(item));
      return object;
    }
    case Json::value_t::array: {
      QJsonArray array;
      for (const Json& item : value) array.append(toQt(item));
      return array;
    }
    case Json::value_t::string:
      return QString::fromStdString(value.get_ref<const Json::string_t&>());
    case Json::value_t::boolean:
      return value.get<bool>();
    case Json::value_t::number_integer:
      return static_cast<qint64>(value.get<Json::number_integer_t>());
    case Json::value_t::number_unsigned: {
      // Qt holds integers as qint64; larger ones become doubles, as in browsers.
      const auto whole = value.get<Json::number_unsigned_t>();
      if (whole <= static_cast<Json::number_unsigned_t>(std::numeric_limits<qint64>::max())) {
        return static_cast<qint64>(whole);
      }
      return static_cast<double>(whole);
    }
    case Json::value_t::number_float:
      return value.get<double>();
    default:  // null; binary and discarded values do not come out of a JSON text
      return QJsonValue(QJsonValue::Null);
  }
}

}  // namespace

JsonParseResult parseJsonValue(QByteArrayView bytes, int maxDepth) {
  const std::string_view text(bytes.data(), static_cast<std::size_t>(bytes.size()));
  // A JSON text never holds a raw NUL byte, and nlohmann takes one outside a
  // string for the end of the input, which would let anything follow it.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    return failure(text, nul, "NUL byte in the input");
  }

  const char* reached = text.data();
  const Json::parser_callback_t limitDepth = [maxDepth](int depth, Json::parse_event_t event, Json&) {
    // depth counts the arrays and objects around the one that starts.
    const bool starts = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (starts && depth >= maxDepth) throw TooDeep{};
    return true;
  };
  const auto readOffset = [&] { return static_cast<std::size_t>(reached - text.data()); };
  try {
    const Json value = Json::parse(ReadingIterator(text.data(), &reached),
                                   ReadingIterator(text.data() + text.size(), &reached), limitDepth,
                                   /*allow_exceptions=*/true);
    return {toQt(value), QString()};
  } catch (const TooDeep&) {
    // The parser stops right after the bracket that went too deep.
    return failure(text, readOffset() - 1, "nesting exceeds the depth limit of " + std::to_string(maxDepth));
  } catch (const Json::parse_error& error) {
    return failure(text, error.byte > 0 ? error.byte - 1 : 0, description(error));
  } catch (const Json::out_of_range&) {
    // Too small rounds to zero, as in browsers; too large has no JSON form.
    return failure(text, numberStart(text, readOffset()), "number out of range");
  }
}

}  // namespace quillex::host
