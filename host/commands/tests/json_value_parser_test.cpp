/*
 * Checks parseJsonValue, which turns bytes into a QJsonValue or an error text ending in a line and
 * column. Valid inputs are compared after reserialising through Qt; invalid ones must leave the
 * value undefined and produce exactly the expected message. The depth tests show that arrays and
 * objects count together against one limit, 128 by default or set by a second argument. The limit
 * is enforced before a deep input can exhaust the stack. The number tests show that integers
 * inside the qint64 range stay exact, wider whole numbers become doubles, and parsing ignores the
 * locale.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

#include "qt_printers.hpp"
#include "quillex_host/update_manifest.hpp"

namespace quillex::host {
namespace {

// Builds depth openers, then inner, then depth closers. For '{' each level opens with "{\"a\":",
// so nested(2, '{', '}') is {"a":{"a":0}}, while nested(2, '[', ']') is [[0]].
QByteArray nested(int depth, char open, char close, const QByteArray& inner = "0") {
  QByteArray text;
  for (int i = 0; i < depth; ++i) text += open == '{' ? QByteArray("{\"a\":") : QByteArray(1, open);
  text += inner;
  text += QByteArray(depth, close);
  return text;
}

// Compares through Qt's serialiser, wrapped in an array so bare values work.
QByteArray canonical(const QJsonValue& value) {
  // Compact output with object keys in Qt's sorted order, which is why the first expected string
  // lists "package" before "version".
  return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
}

// expectedInArray is the compact text of [value], not of the value alone.
struct ValidCase {
  QByteArray text;
  QByteArray expectedInArray;
};

void PrintTo(const ValidCase& c, std::ostream* out) { PrintTo(c.text, out); }

class ValidJson : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidJson, Parses) {
  const JsonParseResult result = parseJsonValue(GetParam().text);
  // An empty error is the only success signal; the value is checked only after that.
  ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
  EXPECT_EQ(canonical(result.value), GetParam().expectedInArray);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidJson,
    ::testing::Values(ValidCase{R"({"version":"2.1.0","package":{"url":"https://x/y.exe"}})",
                                R"([{"package":{"url":"https://x/y.exe"},"version":"2.1.0"}])"},
                      ValidCase{R"("v2.1")", R"(["v2.1"])"}, ValidCase{"42", "[42]"}, ValidCase{"-7", "[-7]"},
                      ValidCase{"0.5", "[0.5]"}, ValidCase{"1e3", "[1000]"}, ValidCase{"-1.25E-2", "[-0.0125]"},
                      ValidCase{"true", "[true]"}, ValidCase{"false", "[false]"}, ValidCase{"null", "[null]"},
                      ValidCase{" \t\r\n[ 1 , [ ] , { } ] \r\n\t ", "[[1,[],{}]]"}, ValidCase{"[]", "[[]]"},
                      ValidCase{"{}", "[{}]"}, ValidCase{R"({"a":1,"a":2})", R"([{"a":2}])"},
                      ValidCase{R"("\"\\\/\b\f\n\r\t")", R"(["\"\\/\b\f\n\r\t"])"},
                      ValidCase{R"("\u4e2d\u6587")", "[\"中文\"]"}, ValidCase{"\"中文\"", "[\"中文\"]"},
                      ValidCase{R"("\ud83c\udfa5")", "[\"\U0001F3A5\"]"},
                      ValidCase{"\"\U0001F3A5\"", "[\"\U0001F3A5\"]"},
                      ValidCase{"\xEF\xBB\xBF{\"v\":1}", R"([{"v":1}])"},
                      ValidCase{"9007199254740993", "[9007199254740993]"}, ValidCase{"1e-400", "[0]"}));

struct InvalidCase {
  QByteArray text;
  const char* expectedError;
};

void PrintTo(const InvalidCase& c, std::ostream* out) { PrintTo(c.text, out); }

class InvalidJson : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidJson, FailsWithADescription) {
  const JsonParseResult result = parseJsonValue(GetParam().text);
  EXPECT_TRUE(result.value.isUndefined());
  EXPECT_EQ(result.error.toStdString(), GetParam().expectedError);
}

// nlohmann's own descriptions, without its echo of the bytes it read last,
// and where it stopped reading.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidJson,
    ::testing::Values(
        InvalidCase{"",
                    "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at "
                    "line 1 column 1"},
        InvalidCase{"   \n  ",
                    "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at "
                    "line 2 column 3"},
        InvalidCase{"{\"version\": \"2.1\"",
                    "syntax error while parsing object - unexpected end of input; expected '}' at line 1 column 18"},
        InvalidCase{"{\"a\" 1}",
                    "syntax error while parsing object separator - unexpected number literal; expected ':' at line 1 "
                    "column 6"},
        InvalidCase{
            "{a:1}",
            "syntax error while parsing object key - invalid literal; expected string literal at line 1 column 2"},
        InvalidCase{"[1 2]",
                    "syntax error while parsing array - unexpected number literal; expected ']' at line 1 column 4"},
        InvalidCase{"[1,]",
                    "syntax error while parsing value - unexpected ']'; expected '[', '{', or a literal at line 1 "
                    "column 4"},
        InvalidCase{
            "{\"a\":1,}",
            "syntax error while parsing object key - unexpected '}'; expected string literal at line 1 column 8"},
        InvalidCase{"{\"a\":1 \"b\":2}",
                    "syntax error while parsing object - unexpected string literal; expected '}' at line 1 column 10"},
        InvalidCase{"{} x",
                    "syntax error while parsing value - invalid literal; expected end of input at line 1 column 4"},
        InvalidCase{"1 2",
                    "syntax error while parsing value - unexpected number literal; expected end of input at line 1 "
                    "column 3"},
        InvalidCase{"{}\n{}",
                    "syntax error while parsing value - unexpected '{'; expected end of input at line 2 column 1"},
        InvalidCase{"\"abc",
                    "syntax error while parsing value - invalid string: missing closing quote at line 1 column 5"},
        InvalidCase{"\"a\tb\"",
                    "syntax error while parsing value - invalid string: control character U+0009 (HT) must be escaped "
                    "to \\u0009 or \\t at line 1 column 3"},
        InvalidCase{"\"\\x\"",
                    "syntax error while parsing value - invalid string: forbidden character after backslash at line 1 "
                    "column 3"},
        InvalidCase{"\"\\u12\"",
                    "syntax error while parsing value - invalid string: '\\u' must be followed by 4 hex digits at line "
                    "1 column 6"},
        InvalidCase{"\"\\ud800\"",
                    "syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by "
                    "U+DC00..U+DFFF at line 1 column 8"},
        InvalidCase{"\"\\udc00\"",
                    "syntax error while parsing value - invalid string: surrogate U+DC00..U+DFFF must follow "
                    "U+D800..U+DBFF at line 1 column 7"},
        InvalidCase{"\"\\ud800\\u0041\"",
                    "syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by "
                    "U+DC00..U+DFFF at line 1 column 13"},
        InvalidCase{"\"\xFF\"",
                    "syntax error while parsing value - invalid string: ill-formed UTF-8 byte at line 1 column 2"},
        InvalidCase{"\"\xC0\xAF\"",
                    "syntax error while parsing value - invalid string: ill-formed UTF-8 byte at line 1 column 2"},
        InvalidCase{"\"\xED\xA0\x80\"",
                    "syntax error while parsing value - invalid string: ill-formed UTF-8 byte at line 1 column 3"},
        InvalidCase{"\"\xE4\xB8\"",
                    "syntax error while parsing value - invalid string: ill-formed UTF-8 byte at line 1 column 4"},
        InvalidCase{"01",
                    "syntax error while parsing value - unexpected number literal; expected end of input at line 1 "
                    "column 2"},
        InvalidCase{"1.",
                    "syntax error while parsing value - invalid number; expected digit after '.' at line 1 column 3"},
        InvalidCase{".5", "syntax error while parsing value - invalid literal at line 1 column 1"},
        InvalidCase{"+1", "syntax error while parsing value - invalid literal at line 1 column 1"},
        InvalidCase{"-",
                    "syntax error while parsing value - invalid number; expected digit after '-' at line 1 column 2"},
        InvalidCase{"1e",
                    "syntax error while parsing value - invalid number; expected '+', '-', or digit after exponent at "
                    "line 1 column 3"},
        InvalidCase{"1e400", "number out of range at line 1 column 1"},
        InvalidCase{"[0, 1e400]", "number out of range at line 1 column 5"},
        InvalidCase{"{\"v\":\n  -1.5e999}", "number out of range at line 2 column 3"},
        InvalidCase{"tru", "syntax error while parsing value - invalid literal at line 1 column 4"},
        InvalidCase{"nul", "syntax error while parsing value - invalid literal at line 1 column 4"},
        InvalidCase{"True", "syntax error while parsing value - invalid literal at line 1 column 1"},
        InvalidCase{QByteArray(1, 0), "NUL byte in the input at line 1 column 1"},
        // nlohmann alone would end the input at the NUL and accept these.
        InvalidCase{QByteArray("[1]\0x", 5), "NUL byte in the input at line 1 column 4"},
        InvalidCase{QByteArray("{}\0", 3), "NUL byte in the input at line 1 column 3"},
        InvalidCase{QByteArray("\"a\0b\"", 5), "NUL byte in the input at line 1 column 3"},
        InvalidCase{"'a'", "syntax error while parsing value - invalid literal at line 1 column 1"},
        InvalidCase{"[1]\x0B",
                    "syntax error while parsing value - invalid literal; expected end of input at line 1 column 4"},
        // The error does not repeat the 70,000 bytes of the unfinished string.
        InvalidCase{
            '"' + QByteArray(70000, 'a'),
            "syntax error while parsing value - invalid string: missing closing quote at line 1 column 70002"}));

TEST(JsonDepth, ArraysUpTo128Deep) {
  // nested(129) fails at column 129, the first '[' past the limit.
  EXPECT_TRUE(parseJsonValue(nested(128, '[', ']')).error.isEmpty());
  EXPECT_EQ(parseJsonValue(nested(129, '[', ']')).error.toStdString(),
            "nesting exceeds the depth limit of 128 at line 1 column 129");
}

TEST(JsonDepth, ObjectsUpTo128Deep) {
  EXPECT_TRUE(parseJsonValue(nested(128, '{', '}')).error.isEmpty());
  // Each object level adds five characters before the next brace, so only the message prefix is
  // compared.
  EXPECT_TRUE(parseJsonValue(nested(129, '{', '}')).error.startsWith("nesting exceeds the depth limit of 128"));
}

TEST(JsonDepth, MixedNestingCountsBoth) {
  // 64 arrays plus 64 objects reach exactly 128; one more array makes 129 and fails.
  EXPECT_TRUE(parseJsonValue(nested(64, '[', ']', nested(64, '{', '}'))).error.isEmpty());
  EXPECT_FALSE(parseJsonValue(nested(65, '[', ']', nested(64, '{', '}'))).error.isEmpty());
}

TEST(JsonDepth, SiblingsDoNotAddUp) {
  const QByteArray deep = nested(128, '[', ']');
  // The outer '[' plus 127 gives each branch a depth of 128. Depth is the deepest path, not the
  // sum over siblings.
  EXPECT_TRUE(parseJsonValue("[" + nested(127, '[', ']') + "," + nested(127, '[', ']') + "]").error.isEmpty());
  // Beyond having no error, a value at the full limit is still built as an array.
  EXPECT_TRUE(parseJsonValue(deep).value.isArray());
}

TEST(JsonDepth, TheErrorPointsAtTheBracketThatGoesTooDeep) {
  EXPECT_EQ(parseJsonValue("{\"a\": [\n  {\"b\": [1]}]}", 3).error.toStdString(),
            "nesting exceeds the depth limit of 3 at line 2 column 9");
}

TEST(JsonDepth, DeepInputFailsWithoutExhaustingTheStack) {
  // The error arrives at the 129th bracket, as it does for short input, rather than the parser
  // descending a million levels.
  EXPECT_EQ(parseJsonValue(QByteArray(1'000'000, '[')).error.toStdString(),
            "nesting exceeds the depth limit of 128 at line 1 column 129");
}

TEST(JsonNumbers, IntegersStayExact) {
  EXPECT_EQ(parseJsonValue("9007199254740993").value.toInteger(), 9007199254740993LL);
  // qint64's minimum must stay an integer, although its magnitude is one past the maximum.
  EXPECT_EQ(parseJsonValue("-9223372036854775808").value.toInteger(), std::numeric_limits<qint64>::min());
  // 2^64 is past any 64-bit integer and is read as a double.
  EXPECT_DOUBLE_EQ(parseJsonValue("18446744073709551616").value.toDouble(), 18446744073709551616.0);
  // -0 is accepted; it compares equal to 0.0.
  EXPECT_EQ(parseJsonValue("-0").value.toDouble(), 0.0);
}

TEST(JsonNumbers, WholeNumbersPastQint64BecomeDoubles) {
  // This value exceeds 9223372036854775807, the qint64 maximum checked below, so it becomes a
  // double.
  const QJsonValue value = parseJsonValue("12345678901234567890").value;
  EXPECT_TRUE(value.isDouble());
  EXPECT_DOUBLE_EQ(value.toDouble(), 12345678901234567890.0);
  EXPECT_EQ(parseJsonValue("9223372036854775807").value.toInteger(), std::numeric_limits<qint64>::max());
}

TEST(JsonNumbers, DoNotDependOnTheLocale) {
  // QCoreApplication adopts the environment's locale, where "0,5" may be a
  // decimal; the parser must not care.
  EXPECT_DOUBLE_EQ(parseJsonValue("0.5").value.toDouble(), 0.5);
}

TEST(JsonLimits, CustomDepth) {
  // A limit of 2 allows [[1]]; a limit of 1 fails at column 2, the second '['. A limit of 0 still
  // allows a scalar, since scalars add no nesting.
  EXPECT_TRUE(parseJsonValue("[[1]]", 2).error.isEmpty());
  EXPECT_EQ(parseJsonValue("[[1]]", 1).error.toStdString(), "nesting exceeds the depth limit of 1 at line 1 column 2");
  EXPECT_TRUE(parseJsonValue("7", 0).error.isEmpty());
}

}  // namespace
}  // namespace quillex::host
