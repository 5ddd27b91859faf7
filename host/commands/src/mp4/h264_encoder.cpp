#include "h264_encoder.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "quillex_host/mp4_conversion.hpp"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
}

namespace quillex::host::mp4 {

namespace {

constexpr int64_t kDefaultBitRate = 8'000'000;  // the recorder's high-definition rate
constexpr int64_t kMinimumBitRate = 1'000'000;  // its standard rate
constexpr double kKeyframeSeconds = 4;          // seeking stays quick; a still board costs little

AVPixelFormat softwareFormatFor(const AVCodec& codec) {
  if (!codec.pix_fmts) return AV_PIX_FMT_YUV420P;
  for (const AVPixelFormat wanted : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12}) {
    for (const AVPixelFormat* format = codec.pix_fmts; *format != AV_PIX_FMT_NONE; ++format) {
      if (*format == wanted) return wanted;
    }
  }
  return AV_PIX_FMT_NONE;
}

// The device's frame pool that a VA-API encoder takes its frames from; empty
// when no VA-API device opens here.
Buffer vaapiFrames(int width, int height) {
  AVBufferRef* device = nullptr;
  if (av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0) return {};
  Buffer deviceRef(device);
  Buffer frames(av_hwframe_ctx_alloc(device));
  if (!frames) return {};
  auto* pool = reinterpret_cast<AVHWFramesContext*>(frames->data);
  pool->format = AV_PIX_FMT_VAAPI;
  pool->sw_format = AV_PIX_FMT_NV12;
  pool->width = width;
  pool->height = height;
  pool->initial_pool_size = 20;
  if (av_hwframe_ctx_init(frames.get()) < 0) return {};
  return frames;
}

std::optional<H264Encoder> tryOpen(const AVCodec& codec, bool hardwareWanted, const H264EncoderSettings& settings) {
  H264Encoder encoder;
  encoder.name = codec.name;
  const bool vaapi = encoder.name == "h264_vaapi";
  encoder.softwareFormat = vaapi ? AV_PIX_FMT_NV12 : softwareFormatFor(codec);
  if (encoder.softwareFormat == AV_PIX_FMT_NONE) return std::nullopt;
  if (vaapi) {
    encoder.hardwareFrames = vaapiFrames(settings.width, settings.height);
    if (!encoder.hardwareFrames) return std::nullopt;
  }

  encoder.context.reset(avcodec_alloc_context3(&codec));
  AVCodecContext& context = *encoder.context;
  context.width = settings.width;
  context.height = settings.height;
  context.sample_aspect_ratio = {1, 1};
  context.time_base = settings.timeBase;
  context.framerate = settings.frameRate;
  context.gop_size = static_cast<int>(std::lround(av_q2d(settings.frameRate) * kKeyframeSeconds));
  if (settings.source) {
    context.color_range = settings.source->color_range;
    context.color_primaries = settings.source->color_primaries;
    context.color_trc = settings.source->color_trc;
    context.colorspace = settings.source->color_space;
    context.chroma_sample_location = settings.source->chroma_location;
  }
  if (settings.globalHeader) context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (vaapi) {
    context.pix_fmt = AV_PIX_FMT_VAAPI;
    context.hw_frames_ctx = av_buffer_ref(encoder.hardwareFrames.get());
  } else {
    context.pix_fmt = encoder.softwareFormat;
  }

  AVDictionary* options = nullptr;
  if (encoder.name == "libx264") {
    // Screen content: large flat areas and thin strokes. A constant quality
    // keeps the strokes sharp and spends almost nothing on a still board;
    // "veryfast" keeps a long lesson's conversion well under its length.
    av_dict_set(&options, "preset", "veryfast", 0);
    av_dict_set(&options, "crf", "20", 0);
  } else {
    // Encoders without a quality mode get the source's rate.
    context.bit_rate = settings.bitRate > 0 ? std::max(settings.bitRate, kMinimumBitRate) : kDefaultBitRate;
    if (encoder.name == "h264_mf" && hardwareWanted) av_dict_set(&options, "hw_encoding", "1", 0);
  }
  const int status = avcodec_open2(&context, &codec, &options);
  av_dict_free(&options);
  if (status < 0) return std::nullopt;
  return encoder;
}

}  // namespace

H264Encoder openH264Encoder(std::string_view preference, const H264EncoderSettings& settings) {
  std::vector<const AVCodec*> tried;
  auto attempt = [&](const AVCodec* codec, bool hardwareWanted) -> std::optional<H264Encoder> {
    if (!codec || std::find(tried.begin(), tried.end(), codec) != tried.end()) return std::nullopt;
    tried.push_back(codec);
    return tryOpen(*codec, hardwareWanted, settings);
  };

  for (const std::string& name : h264EncoderCandidates(preference)) {
    if (auto encoder = attempt(avcodec_find_encoder_by_name(name.c_str()), name != "libx264"))
      return std::move(*encoder);
  }
  // Without libx264: FFmpeg's own first choice, then any other software
  // H.264 encoder the build has.
  if (auto encoder = attempt(avcodec_find_encoder(AV_CODEC_ID_H264), false)) return std::move(*encoder);
  void* iterator = nullptr;
  while (const AVCodec* codec = av_codec_iterate(&iterator)) {
    if (!av_codec_is_encoder(codec) || codec->id != AV_CODEC_ID_H264) continue;
    if (codec->capabilities & AV_CODEC_CAP_HARDWARE) continue;
    if (auto encoder = attempt(codec, false)) return std::move(*encoder);
  }
  throw ConversionFailure("没有可用的 H.264 编码器");
}

}  // namespace quillex::host::mp4
