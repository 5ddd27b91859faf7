#include "mp4_writer.hpp"

#include <algorithm>

#include "utf8_path.hpp"

extern "C" {
#include <libavutil/dict.h>
}

namespace quillex::host::mp4 {

namespace {
constexpr const char* kWriteFailed = "写入 MP4 文件失败";
}

Mp4Writer::Mp4Writer(const std::filesystem::path& file) {
  AVFormatContext* allocated = nullptr;
  // The format is named: the temporary file's extension says nothing.
  check(avformat_alloc_output_context2(&allocated, nullptr, "mp4", utf8Path(file).c_str()), kWriteFailed);
  context_.reset(allocated);
}

int Mp4Writer::addCopiedStream(const AVStream& source) {
  AVStream* stream = avformat_new_stream(context_.get(), nullptr);
  if (!stream) throw ConversionFailure(kWriteFailed);
  check(avcodec_parameters_copy(stream->codecpar, source.codecpar), kWriteFailed);
  // Matroska's codec tags mean nothing in MP4; the muxer picks its own.
  stream->codecpar->codec_tag = 0;
  stream->time_base = source.time_base;
  tracks_.emplace_back();
  return stream->index;
}

int Mp4Writer::addEncodedStream(const AVCodecContext& encoder) {
  AVStream* stream = avformat_new_stream(context_.get(), nullptr);
  if (!stream) throw ConversionFailure(kWriteFailed);
  check(avcodec_parameters_from_context(stream->codecpar, &encoder), kWriteFailed);
  stream->time_base = encoder.time_base;
  tracks_.emplace_back();
  return stream->index;
}

bool Mp4Writer::wantsGlobalHeaders() const { return context_->oformat->flags & AVFMT_GLOBALHEADER; }

void Mp4Writer::begin() {
  check(avio_open(&context_->pb, context_->url, AVIO_FLAG_WRITE), "无法创建 MP4 文件");
  AVDictionary* options = nullptr;
  // The index goes to the front, so players and browsers can start and seek
  // before they have read the whole file.
  av_dict_set(&options, "movflags", "+faststart", 0);
  const int status = avformat_write_header(context_.get(), &options);
  av_dict_free(&options);
  check(status, kWriteFailed);
}

void Mp4Writer::write(AVPacket* packet, int stream, AVRational timeBase) {
  Track& track = tracks_.at(stream);
  av_packet_rescale_ts(packet, timeBase, context_->streams[stream]->time_base);
  packet->stream_index = stream;
  packet->pos = -1;
  // Matroska keeps no decoding times, and a recorder may repeat a timestamp:
  // MP4 needs them strictly increasing, so a repeat is nudged forward.
  if (packet->dts == AV_NOPTS_VALUE) packet->dts = packet->pts;
  if (track.lastDts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE && packet->dts <= track.lastDts) {
    packet->dts = track.lastDts + 1;
  }
  if (packet->pts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE) packet->pts = std::max(packet->pts, packet->dts);
  if (packet->dts != AV_NOPTS_VALUE) track.lastDts = packet->dts;
  ++track.packets;
  check(av_interleaved_write_frame(context_.get(), packet), kWriteFailed);
}

void Mp4Writer::finish() {
  check(av_write_trailer(context_.get()), kWriteFailed);
  check(avio_closep(&context_->pb), kWriteFailed);
}

}  // namespace quillex::host::mp4
