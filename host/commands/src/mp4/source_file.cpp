/*
 * Opens a recording with FFmpeg, chooses its best video stream and an audio stream related to it,
 * and takes the duration, start time and byte size once, at construction. read() then hands out
 * only packets of those two streams. progress() turns each packet into a fraction from those
 * stored values, and videoBitRate() falls back on the size and duration when the stream states no
 * rate. Every other method relies on the constructor having found a video stream.
 */
#include "source_file.hpp"

#include <algorithm>

#include "utf8_path.hpp"

namespace quillex::host::mp4 {

SourceFile::SourceFile(const std::filesystem::path& path) {
  AVFormatContext* opened = nullptr;
  check(avformat_open_input(&opened, utf8Path(path).c_str(), nullptr, nullptr), "无法打开录制文件");
  context_.reset(opened);
  check(avformat_find_stream_info(context_.get(), nullptr), "无法读取录制文件的格式");

  videoIndex_ = av_find_best_stream(context_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (videoIndex_ < 0) throw ConversionFailure("录制文件中没有视频");
  const AVCodecParameters* video = context_->streams[videoIndex_]->codecpar;
  if (video->width <= 0 || video->height <= 0) throw ConversionFailure("录制文件中的视频没有画面尺寸");
  // Passing videoIndex_ as the related stream prefers audio that belongs with the chosen video;
  // any negative error code becomes -1, which audio() answers as no audio.
  audioIndex_ = std::max(-1, av_find_best_stream(context_.get(), AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0));

  // A length guessed from the bit rate is no length: the byte position is
  // the better measure then.
  if (context_->duration > 0 && context_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
    durationMicroseconds_ = context_->duration;
    startMicroseconds_ = context_->start_time == AV_NOPTS_VALUE ? 0 : context_->start_time;
  }
  // A failing avio_size is negative; clamping it to 0 turns off the byte-based progress and bit
  // rate.
  byteSize_ = context_->pb ? std::max<int64_t>(0, avio_size(context_->pb)) : 0;
}

bool SourceFile::read(AVPacket* packet) {
  while (true) {
    const int status = av_read_frame(context_.get(), packet);
    // A read error once the input is at its end is treated as the end, not as a failure; any other
    // negative status throws in check().
    if (status == AVERROR_EOF || (status < 0 && avio_feof(context_->pb))) return false;
    check(status, "读取录制文件失败");
    if (packet->stream_index == videoIndex_ || packet->stream_index == audioIndex_) return true;
    av_packet_unref(packet);
  }
}

double SourceFile::progress(const AVPacket& packet) {
  double fraction = -1;
  if (durationMicroseconds_ > 0 && packet.pts != AV_NOPTS_VALUE) {
    const AVRational timeBase = context_->streams[packet.stream_index]->time_base;
    // Example: pts 90000 in a 1/90000 time base is 1,000,000 µs; with start 0 and a duration of
    // 4,000,000 µs, the fraction is 0.25.
    const int64_t at = av_rescale_q(packet.pts, timeBase, AV_TIME_BASE_Q) - startMicroseconds_;
    fraction = static_cast<double>(at) / static_cast<double>(durationMicroseconds_);
  } else if (byteSize_ > 0) {
    // pos is -1 when the demuxer does not know it; the reader's current position stands in.
    const int64_t position = packet.pos >= 0 ? packet.pos : avio_tell(context_->pb);
    fraction = static_cast<double>(position) / static_cast<double>(byteSize_);
  }
  // progress_ is the lower bound, so the result never goes down. A packet before the start, or the
  // -1 left when neither measure applies, keeps the previous value.
  progress_ = std::clamp(fraction, progress_, 1.0);
  return progress_;
}

int64_t SourceFile::videoBitRate() const {
  const int64_t stated = video()->codecpar->bit_rate;
  if (stated > 0) return stated;
  // The whole file's rate, audio included, is close enough for a recording.
  if (durationMicroseconds_ > 0 && byteSize_ > 0) return av_rescale(byteSize_ * 8, AV_TIME_BASE, durationMicroseconds_);
  return 0;
}

}  // namespace quillex::host::mp4
