// Encoding the recording's video again as H.264: decode each packet, bring
// the picture to the encoder's size and pixel format, encode, and hand the
// encoded packets to the MP4.
#pragma once

#include <string>
#include <string_view>

#include "av_handles.hpp"
#include "h264_encoder.hpp"
#include "mp4_writer.hpp"

namespace quillex::host::mp4 {

class VideoTranscoder {
 public:
  // Opens the decoder and an encoder for the preference, and adds the video
  // stream to the writer (before its header). Throws ConversionFailure.
  VideoTranscoder(const AVStream& source, AVRational frameRate, int64_t bitRate, std::string_view preference,
                  Mp4Writer& writer);

  void send(const AVPacket& packet);
  // Drains the decoder and the encoder at the end of the file.
  void finish();

  const std::string& encoderName() const { return encoder_.name; }

 private:
  void decodeAvailable();
  void encode(AVFrame* frame);
  AVFrame* prepare(AVFrame* decoded);

  Mp4Writer& writer_;
  CodecContext decoder_;
  H264Encoder encoder_;
  int stream_ = -1;
  ScaleContext scaler_;
  Frame decoded_ = makeFrame();
  Frame converted_ = makeFrame();
  Frame uploaded_ = makeFrame();
  Packet encoded_ = makePacket();
  int64_t lastPts_ = AV_NOPTS_VALUE;
};

}  // namespace quillex::host::mp4
