/*
 * Table tests for the host's error-text helpers. systemErrorText must trim the description and
 * append the code as 0x plus eight upper-case hex digits in parentheses, or give the code alone
 * when the description is blank. utf8FromUtf16 must convert every plane and turn unpaired
 * surrogates into U+FFFD. isBlank must treat Unicode spaces as blank and any other byte, even
 * broken UTF-8, as content.
 */
#include "quillex_host/system_error_text.hpp"

#include <gtest/gtest.h>

namespace quillex::host {
namespace {

struct ErrorCase {
  std::string description;
  std::uint32_t code;
  std::string expected;
};

// Prints only the expected text, so a failing case is named by its result in the test output.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.expected; }

class SystemErrorTextTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SystemErrorTextTest, DescriptionThenCodeInUpperCaseHex) {
  EXPECT_EQ(systemErrorText(GetParam().description, GetParam().code), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemErrorTextTest,
    ::testing::Values(ErrorCase{"Unspecified error\r\n", 0x80004005u, "Unspecified error (0x80004005)"},
                      ErrorCase{"未指定的错误\r\n", 0x80004005u, "未指定的错误 (0x80004005)"},
                      ErrorCase{"  padded  ", 0xc00d36b0u, "padded (0xC00D36B0)"},
                      ErrorCase{"", 0xC00D36E3u, "0xC00D36E3"}, ErrorCase{" \r\n\t", 0x1u, "0x00000001"},
                      ErrorCase{"", 0x0u, "0x00000000"}, ErrorCase{"Max", 0xFFFFFFFFu, "Max (0xFFFFFFFF)"}));

TEST(Utf8FromUtf16, ConvertsEveryPlane) {
  EXPECT_EQ(utf8FromUtf16(u""), "");
  EXPECT_EQ(utf8FromUtf16(u"NVIDIA H.264 Encoder MFT"), "NVIDIA H.264 Encoder MFT");
  EXPECT_EQ(utf8FromUtf16(u"英特尔® 编码器"), "英特尔® 编码器");
  // U+1F3A5 lies outside the Basic Multilingual Plane: it arrives as a surrogate pair and must
  // leave as one four-byte sequence.
  EXPECT_EQ(utf8FromUtf16(u"\U0001F3A5"), "\U0001F3A5");
}

TEST(Utf8FromUtf16, UnpairedSurrogatesBecomeReplacementCharacters) {
  // A lone high surrogate in the middle, a lone low one, and a high one at the end with no partner
  // each become one replacement character.
  EXPECT_EQ(utf8FromUtf16(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\uFFFDb");
  EXPECT_EQ(utf8FromUtf16(std::u16string{char16_t(0xDC00)}), "\uFFFD");
  EXPECT_EQ(utf8FromUtf16(std::u16string{char16_t(0xD83C)}), "\uFFFD");
}

TEST(IsBlank, WhiteSpaceOnly) {
  EXPECT_TRUE(isBlank(""));
  EXPECT_TRUE(isBlank(" \t\r\n\v\f"));
  EXPECT_TRUE(isBlank("\xC2\xA0\xE3\x80\x80\xEF\xBB\xBF"));  // no-break, ideographic, zero-width no-break
  EXPECT_FALSE(isBlank(" x "));
  EXPECT_FALSE(isBlank("\xE4\xB8\xAD"));  // 中
  EXPECT_FALSE(isBlank("\xFF"));          // broken UTF-8 is content
  EXPECT_FALSE(isBlank("\xE3\x80"));      // cut sequence is content
}

}  // namespace
}  // namespace quillex::host
