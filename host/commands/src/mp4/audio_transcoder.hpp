// The recording's sound as AAC, which every MP4 player plays: the recorder's
// Opus (or whatever it wrote) is decoded and encoded with FFmpeg's own AAC
// encoder, which costs little next to the video.
#pragma once

#include "av_handles.hpp"
#include "mp4_writer.hpp"

namespace quillex::host::mp4 {

class AudioTranscoder {
 public:
  // Opens the decoder and the encoder and adds the audio stream to the
  // writer (before its header). Throws ConversionFailure.
  AudioTranscoder(const AVStream& source, Mp4Writer& writer);

  void send(const AVPacket& packet);
  // Drains the decoder, the resampler and the encoder at the end of the file.
  void finish();

 private:
  void decodeAvailable();
  void resample(AVFrame* frame);
  void encodeQueued(bool all);
  void encode(AVFrame* frame);

  Mp4Writer& writer_;
  AVRational sourceTimeBase_;
  CodecContext decoder_;
  CodecContext encoder_;
  int stream_ = -1;
  ResampleContext resampler_;
  AudioFifo queue_;  // the encoder takes fixed-size frames; the decoder gives any size
  Frame decoded_ = makeFrame();
  Frame input_ = makeFrame();
  Packet encoded_ = makePacket();
  int64_t nextPts_ = AV_NOPTS_VALUE;  // in samples
};

}  // namespace quillex::host::mp4
