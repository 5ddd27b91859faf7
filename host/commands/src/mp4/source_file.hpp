// The recording being converted: its container opened for reading, the video
// and audio streams chosen, and how far through the file a packet lies.
#pragma once

#include <filesystem>

#include "av_handles.hpp"

namespace quillex::host::mp4 {

class SourceFile {
 public:
  // Throws ConversionFailure when the file cannot be read as a recording
  // with a video stream.
  explicit SourceFile(const std::filesystem::path& path);

  AVFormatContext* context() const { return context_.get(); }
  AVStream* video() const { return context_->streams[videoIndex_]; }
  AVStream* audio() const { return audioIndex_ < 0 ? nullptr : context_->streams[audioIndex_]; }

  // The next packet of the video or audio stream (others are skipped); false
  // at the end of the file. A cut-off last cluster counts as the end.
  bool read(AVPacket* packet);

  // The fraction of the recording read up to this packet, from its time when
  // the file states its length, else from its byte position: a recording
  // written live carries no duration. Never goes down.
  double progress(const AVPacket& packet);

  // Bits per second of the video, for encoders that want a target rather
  // than a quality; 0 when the file does not tell.
  int64_t videoBitRate() const;

 private:
  InputContext context_;
  int videoIndex_ = -1;
  int audioIndex_ = -1;
  int64_t durationMicroseconds_ = 0;  // 0 when unknown
  int64_t startMicroseconds_ = 0;
  int64_t byteSize_ = 0;
  double progress_ = 0;
};

}  // namespace quillex::host::mp4
