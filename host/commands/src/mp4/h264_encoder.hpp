// Opening an H.264 encoder for the converted video: the candidates of the
// user's preference in order (hardware first), then software. A hardware
// encoder that does not open on this machine (no device, no driver) is
// simply passed over.
#pragma once

#include <string>
#include <string_view>

#include "av_handles.hpp"

namespace quillex::host::mp4 {

struct H264EncoderSettings {
  int width = 0;  // even
  int height = 0;
  AVRational timeBase{1, 1000};
  AVRational frameRate{30, 1};
  int64_t bitRate = 0;  // the source's, for encoders without a quality mode; 0 when unknown
  bool globalHeader = true;
  const AVCodecParameters* source = nullptr;  // colour description to carry over
};

struct H264Encoder {
  CodecContext context;
  std::string name;
  // The format frames must arrive in; for a hardware encoder the format they
  // are uploaded from (hardwareFrames then holds the device's frame pool).
  AVPixelFormat softwareFormat = AV_PIX_FMT_YUV420P;
  Buffer hardwareFrames;
};

// Throws ConversionFailure when no H.264 encoder opens.
H264Encoder openH264Encoder(std::string_view preference, const H264EncoderSettings& settings);

}  // namespace quillex::host::mp4
