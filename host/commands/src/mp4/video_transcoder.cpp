/*
 * Decodes each source packet and gives every frame it yields a strictly increasing pts. Each frame
 * is then cropped or scaled to the encoder's size and software pixel format, and uploaded to a
 * hardware frame when the encoder has a hardware pool. The frame is encoded, and the packets go to
 * the writer's stream. finish() drains the decoder with a null packet, then the encoder with a
 * null frame, so that the last decoded pictures are encoded before the encoder is flushed. The
 * converted, uploaded and encoded objects are reused for every frame.
 */
#include "video_transcoder.hpp"

#include "codec_loops.hpp"

extern "C" {
#include <libavutil/hwcontext.h>
}

namespace quillex::host::mp4 {

namespace {
constexpr const char* kDecodeFailed = "无法解码录制文件的视频";
constexpr const char* kEncodeFailed = "H.264 编码失败";
}  // namespace

VideoTranscoder::VideoTranscoder(const AVStream& source, AVRational frameRate, int64_t bitRate,
                                 std::string_view preference, Mp4Writer& writer)
    : writer_(writer) {
  const AVCodec* decoder = avcodec_find_decoder(source.codecpar->codec_id);
  if (!decoder) {
    // The codec's name goes into the message, so the user sees which format had no decoder.
    throw ConversionFailure(std::string(kDecodeFailed) + "（" + avcodec_get_name(source.codecpar->codec_id) + "）");
  }
  decoder_.reset(avcodec_alloc_context3(decoder));
  check(avcodec_parameters_to_context(decoder_.get(), source.codecpar), kDecodeFailed);
  // The decoder reads packet times in the stream's units. The encoder gets the same time base
  // below, so frame pts pass through without rescaling.
  decoder_->pkt_timebase = source.time_base;
  decoder_->thread_count = 0;  // as many as the machine has
  check(avcodec_open2(decoder_.get(), decoder, nullptr), kDecodeFailed);

  H264EncoderSettings settings;
  // 4:2:0 pictures have even sides: an odd last column or row is dropped.
  settings.width = source.codecpar->width & ~1;
  // Example: a 1921×1081 recording is encoded at 1920×1080.
  settings.height = source.codecpar->height & ~1;
  settings.timeBase = source.time_base;
  settings.frameRate = frameRate;
  settings.bitRate = bitRate;
  settings.globalHeader = writer.wantsGlobalHeaders();
  settings.source = source.codecpar;
  encoder_ = openH264Encoder(preference, settings);
  // The stream is added only once the encoder is open, because its parameters, extra data
  // included, are copied from the opened context. It must be added before the writer's begin().
  stream_ = writer.addEncodedStream(*encoder_.context);
}

void VideoTranscoder::send(const AVPacket& packet) {
  if (sendToDecoder(decoder_.get(), &packet, kDecodeFailed)) decodeAvailable();
}

void VideoTranscoder::finish() {
  // Draining order matters: the decoder's remaining frames are encoded first, and only then does
  // encode(nullptr) flush the encoder.
  sendToDecoder(decoder_.get(), nullptr, kDecodeFailed);
  decodeAvailable();
  encode(nullptr);
}

void VideoTranscoder::decodeAvailable() {
  receiveDecodedFrames(decoder_.get(), decoded_.get(), kDecodeFailed, [this](AVFrame* decoded) {
    // The recorder's timestamps are kept (its frame rate varies); the encoder
    // needs them strictly increasing.
    int64_t pts = decoded->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE || (lastPts_ != AV_NOPTS_VALUE && pts <= lastPts_)) {
      // Example: pts 100, 100, 95 become 100, 101, 102; a first frame without pts gets 0.
      pts = lastPts_ == AV_NOPTS_VALUE ? 0 : lastPts_ + 1;
    }
    lastPts_ = pts;
    decoded->pts = pts;
    // Keyframes are the encoder's choice, not a copy of the source's.
    decoded->pict_type = AV_PICTURE_TYPE_NONE;
    // prepare() may answer the decoded frame itself, converted_ or uploaded_; decoded is released
    // only after encode() has been handed the frame.
    encode(prepare(decoded));
    av_frame_unref(decoded);
  });
}

AVFrame* VideoTranscoder::prepare(AVFrame* decoded) {
  const int width = encoder_.context->width;
  const int height = encoder_.context->height;
  const int extraColumns = decoded->width - width;
  const int extraRows = decoded->height - height;
  // Only a surplus of 0 or 1 per side counts, the edge the constructor rounded away. Any other
  // difference means the picture size changed, and the frame goes to the scaler instead.
  const bool oddEdge = extraColumns >= 0 && extraColumns <= 1 && extraRows >= 0 && extraRows <= 1;
  if (oddEdge && extraColumns + extraRows > 0) {
    decoded->crop_right = extraColumns;
    decoded->crop_bottom = extraRows;
    // Unaligned cropping moves the data pointers by exactly the surplus, instead of rounding to an
    // alignment that would leave the frame wider than the encoder's size.
    check(av_frame_apply_cropping(decoded, AV_FRAME_CROP_UNALIGNED), kEncodeFailed);
  }

  AVFrame* frame = decoded;
  // Example: a 1921×1081 frame in the encoder's software format is 1920×1080 after cropping and
  // needs no scaler.
  const bool ready = decoded->format == encoder_.softwareFormat && decoded->width == width && decoded->height == height;
  if (!ready) {
    // Another pixel format, or a recording whose size changed on the way:
    // scaled to the size the file started with.
    scaler_.reset(sws_getCachedContext(scaler_.release(), decoded->width, decoded->height,
                                       static_cast<AVPixelFormat>(decoded->format), width, height,
                                       encoder_.softwareFormat, SWS_BILINEAR, nullptr, nullptr, nullptr));
    // sws_getCachedContext either reuses the context it is given or frees it and makes another,
    // which is why ownership is handed over by release(). Null means the conversion is not
    // supported.
    if (!scaler_) throw ConversionFailure(kEncodeFailed);
    // The buffer is allocated on first use, at the encoder's size and format, and kept for later
    // frames.
    if (!converted_->buf[0]) {
      converted_->format = encoder_.softwareFormat;
      converted_->width = width;
      converted_->height = height;
      check(av_frame_get_buffer(converted_.get(), 0), kEncodeFailed);
    }
    // The encoder may still hold the last picture.
    check(av_frame_make_writable(converted_.get()), kEncodeFailed);
    sws_scale(scaler_.get(), decoded->data, decoded->linesize, 0, decoded->height, converted_->data,
              converted_->linesize);
    // Copying the properties carries the new pts and cleared picture type into the scaled frame.
    check(av_frame_copy_props(converted_.get(), decoded), kEncodeFailed);
    frame = converted_.get();
  }
  if (!encoder_.hardwareFrames) return frame;

  // The previous upload is released, and a fresh buffer is taken from the encoder's hardware frame
  // pool for each frame.
  av_frame_unref(uploaded_.get());
  check(av_hwframe_get_buffer(encoder_.hardwareFrames.get(), uploaded_.get(), 0), kEncodeFailed);
  check(av_hwframe_transfer_data(uploaded_.get(), frame, 0), kEncodeFailed);
  check(av_frame_copy_props(uploaded_.get(), frame), kEncodeFailed);
  return uploaded_.get();
}

void VideoTranscoder::encode(AVFrame* frame) {
  encodeAndWrite(encoder_.context.get(), frame, encoded_.get(), writer_, stream_, kEncodeFailed);
}

}  // namespace quillex::host::mp4
