// Owning handles for FFmpeg's objects, so that every early return of the
// conversion frees what it opened, and the error text of an FFmpeg status.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillex::host::mp4 {

struct InputContextFree {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// An output context owns its file (pb) only until the conversion closes it.
struct OutputContextFree {
  void operator()(AVFormatContext* context) const {
    if (context->pb && !(context->oformat->flags & AVFMT_NOFILE)) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};
struct CodecContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct BufferUnref {
  void operator()(AVBufferRef* buffer) const { av_buffer_unref(&buffer); }
};
struct ScaleContextFree {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct ResampleContextFree {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
struct AudioFifoFree {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

using InputContext = std::unique_ptr<AVFormatContext, InputContextFree>;
using OutputContext = std::unique_ptr<AVFormatContext, OutputContextFree>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Buffer = std::unique_ptr<AVBufferRef, BufferUnref>;
using ScaleContext = std::unique_ptr<SwsContext, ScaleContextFree>;
using ResampleContext = std::unique_ptr<SwrContext, ResampleContextFree>;
using AudioFifo = std::unique_ptr<AVAudioFifo, AudioFifoFree>;

inline Frame makeFrame() { return Frame(av_frame_alloc()); }
inline Packet makePacket() { return Packet(av_packet_alloc()); }

// FFmpeg's description of a status code ("Invalid data found when processing input").
inline std::string avErrorText(int status) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(status, text, sizeof text);
  return text;
}

// A step of the conversion that failed, with the reason the user reads. It
// never leaves convertToMp4, which turns it into the result's error.
class ConversionFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws the user's reason, with FFmpeg's own words in brackets, when status
// is an error; answers status otherwise.
inline int check(int status, std::string_view reason) {
  if (status < 0) throw ConversionFailure(std::string(reason) + "（" + avErrorText(status) + "）");
  return status;
}

}  // namespace quillex::host::mp4
