#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

#include "qt_printers.hpp"
#include "quillex_host/update_manifest.hpp"

namespace quillex::host {
namespace {

QByteArray nested(int depth, char open, char close, const QByteArray& inner = "0") {
  QByteArray text;
  for (int i = 0; i < depth; ++i) text += open == '{' ? QByteArray("{\"a\":") : QByteArray(1, open);
  text += inner;
  text += QByteArray(depth, close);
  return text;
}

// Compares through Qt's serialiser, wrapped in an array so bare values work.
QByteArray canonical(const QJsonValue& value) {
  return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
}

struct ValidCase {
  QByteArray text;
  QByteArray expectedInArray;
};

void PrintTo(const ValidCase& c, std::ostream* out) { PrintTo(c.text, out); }

class ValidJson : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidJson, Parses) {
  const JsonParseResult result = parseJsonValue(GetParam().text);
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

INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidJson,
    ::testing::Values(InvalidCase{"", "unexpected end of input, expected a value at line 1 column 1"},
                      InvalidCase{"   \n  ", "unexpected end of input, expected a value at line 2 column 3"},
                      InvalidCase{"{\"version\": \"2.1\"", "unexpected end of input in an object at line 1 column 18"},
                      InvalidCase{"{\"a\" 1}", "expected ':' at line 1 column 6"},
                      InvalidCase{"{a:1}", "expected a string key at line 1 column 2"},
                      InvalidCase{"[1 2]", "expected ',' or ']' at line 1 column 4"},
                      InvalidCase{"[1,]", "expected a value at line 1 column 4"},
                      InvalidCase{"{\"a\":1,}", "expected a string key at line 1 column 8"},
                      InvalidCase{"{\"a\":1 \"b\":2}", "expected ',' or '}' at line 1 column 8"},
                      InvalidCase{"{} x", "unexpected content after the value at line 1 column 4"},
                      InvalidCase{"1 2", "unexpected content after the value at line 1 column 3"},
                      InvalidCase{"{}\n{}", "unexpected content after the value at line 2 column 1"},
                      InvalidCase{"\"abc", "unexpected end of input in a string at line 1 column 5"},
                      InvalidCase{"\"a\tb\"", "control character in a string at line 1 column 3"},
                      InvalidCase{"\"\\x\"", "invalid escape in a string at line 1 column 3"},
                      InvalidCase{"\"\\u12\"", "invalid \\u escape at line 1 column 4"},
                      InvalidCase{"\"\\ud800\"", "unpaired surrogate in a \\u escape at line 1 column 8"},
                      InvalidCase{"\"\\udc00\"", "unpaired surrogate in a \\u escape at line 1 column 8"},
                      InvalidCase{"\"\\ud800\\u0041\"", "unpaired surrogate in a \\u escape at line 1 column 14"},
                      InvalidCase{"\"\xFF\"", "invalid UTF-8 in a string at line 1 column 2"},
                      InvalidCase{"\"\xC0\xAF\"", "invalid UTF-8 in a string at line 1 column 2"},
                      InvalidCase{"\"\xED\xA0\x80\"", "invalid UTF-8 in a string at line 1 column 2"},
                      InvalidCase{"\"\xE4\xB8\"", "invalid UTF-8 in a string at line 1 column 2"},
                      InvalidCase{"01", "unexpected content after the value at line 1 column 2"},
                      InvalidCase{"1.", "invalid number at line 1 column 3"},
                      InvalidCase{".5", "expected a value at line 1 column 1"},
                      InvalidCase{"+1", "expected a value at line 1 column 1"},
                      InvalidCase{"-", "invalid number at line 1 column 2"},
                      InvalidCase{"1e", "invalid number at line 1 column 3"},
                      InvalidCase{"1e400", "number out of range at line 1 column 1"},
                      InvalidCase{"tru", "expected a value at line 1 column 1"},
                      InvalidCase{"nul", "expected a value at line 1 column 1"},
                      InvalidCase{"True", "expected a value at line 1 column 1"},
                      InvalidCase{QByteArray(1, 0), "expected a value at line 1 column 1"},
                      InvalidCase{"'a'", "expected a value at line 1 column 1"},
                      InvalidCase{"[1]\x0B", "unexpected content after the value at line 1 column 4"}));

TEST(JsonDepth, ArraysUpTo128Deep) {
  EXPECT_TRUE(parseJsonValue(nested(128, '[', ']')).error.isEmpty());
  EXPECT_EQ(parseJsonValue(nested(129, '[', ']')).error.toStdString(),
            "nesting exceeds the depth limit of 128 at line 1 column 129");
}

TEST(JsonDepth, ObjectsUpTo128Deep) {
  EXPECT_TRUE(parseJsonValue(nested(128, '{', '}')).error.isEmpty());
  EXPECT_TRUE(parseJsonValue(nested(129, '{', '}')).error.startsWith("nesting exceeds the depth limit of 128"));
}

TEST(JsonDepth, MixedNestingCountsBoth) {
  EXPECT_TRUE(parseJsonValue(nested(64, '[', ']', nested(64, '{', '}'))).error.isEmpty());
  EXPECT_FALSE(parseJsonValue(nested(65, '[', ']', nested(64, '{', '}'))).error.isEmpty());
}

TEST(JsonDepth, SiblingsDoNotAddUp) {
  const QByteArray deep = nested(128, '[', ']');
  EXPECT_TRUE(parseJsonValue("[" + nested(127, '[', ']') + "," + nested(127, '[', ']') + "]").error.isEmpty());
  EXPECT_TRUE(parseJsonValue(deep).value.isArray());
}

TEST(JsonDepth, DeepInputFailsWithoutExhaustingTheStack) {
  EXPECT_FALSE(parseJsonValue(QByteArray(1'000'000, '[')).error.isEmpty());
}

TEST(JsonNumbers, IntegersStayExact) {
  EXPECT_EQ(parseJsonValue("9007199254740993").value.toInteger(), 9007199254740993LL);
  EXPECT_EQ(parseJsonValue("-9223372036854775808").value.toInteger(), std::numeric_limits<qint64>::min());
  EXPECT_DOUBLE_EQ(parseJsonValue("18446744073709551616").value.toDouble(), 18446744073709551616.0);
  EXPECT_EQ(parseJsonValue("-0").value.toDouble(), 0.0);
}

TEST(JsonNumbers, DoNotDependOnTheLocale) {
  // QCoreApplication adopts the environment's locale, where "0,5" may be a
  // decimal; the parser must not care.
  EXPECT_DOUBLE_EQ(parseJsonValue("0.5").value.toDouble(), 0.5);
}

TEST(JsonLimits, CustomDepth) {
  EXPECT_TRUE(parseJsonValue("[[1]]", 2).error.isEmpty());
  EXPECT_EQ(parseJsonValue("[[1]]", 1).error.toStdString(), "nesting exceeds the depth limit of 1 at line 1 column 2");
  EXPECT_TRUE(parseJsonValue("7", 0).error.isEmpty());
}

}  // namespace
}  // namespace quillex::host
