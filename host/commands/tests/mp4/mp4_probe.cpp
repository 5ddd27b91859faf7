/*
 * Reads a media file back for the tests in two separate ways. probeMedia opens it through
 * libavformat, keeps the container's stated length and the codec and picture of the chosen video
 * and audio stream, then reads every packet to collect its size and the latest packet end for each
 * stream. topLevelBoxes ignores libavformat and walks the raw bytes of an MP4 from offset zero,
 * jumping by each box's size field. The two functions share no state and can be called in any
 * order.
 */
#include "mp4_probe.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace quillex::host::testing {

MediaFacts probeMedia(const std::filesystem::path& file) {
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) {
    throw std::runtime_error("cannot open " + file.string());
  }
  // Closer holds a reference to the pointer, so avformat_close_input runs on every exit below,
  // including both throws and the return.
  struct Closer {
    AVFormatContext*& context;
    ~Closer() { avformat_close_input(&context); }
  } closer{context};
  if (avformat_find_stream_info(context, nullptr) < 0) throw std::runtime_error("cannot read " + file.string());

  MediaFacts facts;
  // A length that is only estimated from the bit rate is not counted as stated, so statedSeconds
  // stays 0. A stated duration of 3,000,000 in AV_TIME_BASE units of 1,000,000 gives 3.0 seconds.
  if (context->duration > 0 && context->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
    facts.statedSeconds = context->duration / static_cast<double>(AV_TIME_BASE);
  }
  // Passing -1 for the wanted and related stream lets libavformat choose. A negative result means
  // there is no such stream, and that optional stays empty.
  const int videoIndex = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audioIndex = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  auto describe = [&](int index) {
    const AVCodecParameters* parameters = context->streams[index]->codecpar;
    StreamFacts stream;
    stream.codec = avcodec_get_name(parameters->codec_id);
    // Audio streams keep only the codec name; their pixel format stays empty and their size stays
    // 0.
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
      const char* format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(parameters->format));
      stream.pixelFormat = format ? format : "";
      stream.width = parameters->width;
      stream.height = parameters->height;
    }
    return stream;
  };
  if (videoIndex >= 0) facts.video = describe(videoIndex);
  if (audioIndex >= 0) facts.audio = describe(audioIndex);

  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(context, packet) >= 0) {
    // Packets from any other stream are skipped. The dereference happens only when the index
    // matched, and a packet's index is never negative, so the matching optional was filled above.
    StreamFacts* stream = packet->stream_index == videoIndex   ? &*facts.video
                          : packet->stream_index == audioIndex ? &*facts.audio
                                                               : nullptr;
    if (stream) {
      stream->packetSizes.push_back(packet->size);
      if (packet->pts != AV_NOPTS_VALUE) {
        // The end is pts plus duration in the stream's time base: a pts of 2970 with a duration of
        // 30 at 1/1000 gives 3.0 seconds. The maximum is kept in case packets arrive out of
        // presentation order.
        const double end = (packet->pts + packet->duration) * av_q2d(context->streams[packet->stream_index]->time_base);
        stream->lastEndSeconds = std::max(stream->lastEndSeconds, end);
      }
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  return facts;
}

std::vector<std::string> topLevelBoxes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const auto fileSize = static_cast<uint64_t>(std::filesystem::file_size(file));
  std::vector<std::string> types;
  uint64_t offset = 0;
  while (offset + 8 <= fileSize) {
    unsigned char header[16];
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(header), 8);
    // A box header is a 32-bit big-endian size followed by a four-letter type. header[0] is
    // widened to 64 bits before it is shifted by 24.
    uint64_t size = (uint64_t{header[0]} << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
    types.emplace_back(reinterpret_cast<char*>(header + 4), 4);
    // Size 1 means a 64-bit size follows the type and counts all 16 header bytes. Size 0 means the
    // box runs to the end of the file. The type is pushed before either case, so the last box is
    // still listed.
    if (size == 1) {
      in.read(reinterpret_cast<char*>(header + 8), 8);
      size = 0;
      for (int i = 8; i < 16; ++i) size = size << 8 | header[i];
    } else if (size == 0) {
      break;  // to the end of the file
    }
    // A size below 8 cannot cover its own header, and stopping here keeps the loop from staying at
    // one offset.
    if (size < 8) break;
    offset += size;
  }
  return types;
}

}  // namespace quillex::host::testing
