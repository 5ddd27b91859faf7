/*
 * Tests encoderList, which turns reported encoder names into family labels in the fixed order
 * NVIDIA, AMD, Intel, then unrecognised names once each in report order. It also tests
 * encoderStatus, which turns a probe result into available, encoders and message, and
 * encoderStatusJson, which writes that status as compact JSON.
 */
#include <gtest/gtest.h>

#include "quillex_host/encoder_status.hpp"

namespace quillex::host {
namespace {

// The label constants are copied into std::string so they compare directly with the expected
// vectors.
const std::string kNvidia(kNvidiaLabel);
const std::string kAmd(kAmdLabel);
const std::string kIntel(kIntelLabel);

struct ListCase {
  const char* what;
  std::vector<std::string> reported;
  std::vector<std::string> expected;
};

// Makes gtest name each parameterised case by its description.
void PrintTo(const ListCase& c, std::ostream* out) { *out << c.what; }

class EncoderListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(EncoderListTest, LabelsFamiliesInFixedOrderThenOtherNames) {
  EXPECT_EQ(encoderList(GetParam().reported), GetParam().expected) << GetParam().what;
}

// Matching is by ASCII lower-case words anywhere in a name, and a name that matches AMD wins over
// Intel. Unknown names are deduplicated by their exact text, so "zeta encoder" stays apart from
// "Zeta Encoder". Names are kept byte for byte, trailing space included.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderListTest,
    ::testing::Values(ListCase{"nothing reported", {}, {}},
                      ListCase{"Intel reported before NVIDIA",
                               {"Intel(R) Quick Sync Video H.264 Encoder MFT", "NVIDIA H.264 Encoder MFT"},
                               {kNvidia, kIntel}},
                      ListCase{"two Intel encoders give one label",
                               {"Intel(R) Quick Sync Video H.264 Encoder MFT", "Intel Hybrid H264 Encoder"},
                               {kIntel}},
                      ListCase{"unknown name after the labels, as reported",
                               {"Qualcomm(R) Adreno H.264 Encoder ", "AMDh264Encoder"},
                               {kAmd, "Qualcomm(R) Adreno H.264 Encoder "}},
                      ListCase{"intel and amd in one name count as AMD", {"Intel bridge for AMD encoder"}, {kAmd}},
                      ListCase{"NVENC in capitals", {"NVENC H264"}, {kNvidia}},
                      ListCase{"every word of every family",
                               {"x nvidia", "x nvenc", "Advanced Micro Devices x", "AMF", "VCN 4", "quick sync", "QSV"},
                               {kNvidia, kAmd, kIntel}},
                      ListCase{"all three in reverse order", {"QSV", "AMF", "NVENC"}, {kNvidia, kAmd, kIntel}},
                      ListCase{"other names keep enumeration order and appear once",
                               {"Zeta Encoder", "Alpha Encoder", "Zeta Encoder", "zeta encoder"},
                               {"Zeta Encoder", "Alpha Encoder", "zeta encoder"}},
                      ListCase{"blank names are skipped", {"", "   ", "\t\r\n", "\xE3\x80\x80"}, {}},
                      ListCase{"a non-ASCII name is kept untouched", {"硬件编码器 Ä"}, {"硬件编码器 Ä"}},
                      ListCase{"words only as ASCII lower case: no Unicode folding", {"İNTEL"}, {"İNTEL"}}));

TEST(EncoderStatus, AvailableWithEncoders) {
  // The probe result is {names, error}. With an empty error, the names alone decide availability.
  const EncoderStatus status = encoderStatus({{"NVIDIA H.264 Encoder MFT"}, {}});
  EXPECT_TRUE(status.available);
  EXPECT_EQ(status.encoders, std::vector<std::string>{kNvidia});
  EXPECT_EQ(status.message, "已检测到 Windows H.264 硬件编码器");
}

TEST(EncoderStatus, UnknownEncoderAloneIsAvailable) {
  const EncoderStatus status = encoderStatus({{"Some Encoder"}, {}});
  EXPECT_TRUE(status.available);
  EXPECT_EQ(status.encoders, std::vector<std::string>{"Some Encoder"});
}

TEST(EncoderStatus, NoneFound) {
  const EncoderStatus status = encoderStatus({{}, {}});
  EXPECT_FALSE(status.available);
  EXPECT_TRUE(status.encoders.empty());
  EXPECT_EQ(status.message, "未检测到 Windows H.264 硬件编码器");
}

// The blank name is dropped before availability is decided, so the status equals the one for no
// names at all.
TEST(EncoderStatus, OnlyBlankNamesCountAsNone) {
  const EncoderStatus status = encoderStatus({{" "}, {}});
  EXPECT_FALSE(status.available);
  EXPECT_EQ(status.message, "未检测到 Windows H.264 硬件编码器");
}

TEST(EncoderStatus, ProbeErrorIsTheMessage) {
  const std::string error = "Media Foundation 初始化失败：0xC00D36E3";
  // A non-empty error outweighs any names: nothing is available, the list is empty, and the error
  // text becomes the message unchanged.
  const EncoderStatus status = encoderStatus({{"NVIDIA"}, error});
  EXPECT_FALSE(status.available);
  EXPECT_TRUE(status.encoders.empty());
  EXPECT_EQ(status.message, error);
}

// Keys come out as available, encoders, message, in that order and with no spaces.
TEST(EncoderStatusJson, FieldsInOrder) {
  EXPECT_EQ(encoderStatusJson({false, {}, "未检测到 Windows H.264 硬件编码器"}),
            R"({"available":false,"encoders":[],"message":"未检测到 Windows H.264 硬件编码器"})");
  EXPECT_EQ(encoderStatusJson({true, {kNvidia, "x"}, "m"}),
            R"({"available":true,"encoders":["NVIDIA 硬件编码（独立显卡）","x"],"message":"m"})");
}

TEST(EncoderStatusJson, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(encoderStatusJson({true, {"a\"b\\c\nd\x01"}, ""}),
            R"({"available":true,"encoders":["a\"b\\c\u000ad\u0001"],"message":""})");
}

}  // namespace
}  // namespace quillex::host
