// The order in which encoders are tried decides what the user's hardware
// preference means, and that software always remains.
#include <gtest/gtest.h>

#include "quillex_host/mp4_conversion.hpp"

using quillex::host::h264EncoderCandidates;
using Names = std::vector<std::string>;

TEST(H264EncoderCandidates, HardwareOfThePreferenceFirstThenSoftware) {
  EXPECT_EQ(h264EncoderCandidates("software"), (Names{"libx264"}));
  EXPECT_EQ(h264EncoderCandidates("nvidia"), (Names{"h264_nvenc", "h264_vaapi", "libx264"}));
  EXPECT_EQ(h264EncoderCandidates("auto"), (Names{"h264_vaapi", "h264_nvenc", "libx264"}));
  EXPECT_EQ(h264EncoderCandidates("intel"), (Names{"h264_vaapi", "libx264"}));
  EXPECT_EQ(h264EncoderCandidates("amd"), (Names{"h264_vaapi", "libx264"}));
}
