/*
 * Turns the recording's sound into AAC and writes it through the Mp4Writer. Each packet goes from
 * send to the decoder, then decodeAvailable, then resample into the queue, then encodeQueued in
 * encoder-sized frames, then encode to the writer. After the last packet, finish must be called
 * once; it flushes each stage into the next in that same order. Output timestamps come from a
 * running sample count, nextPts_, which is seeded from the first decoded frame.
 */
#include "audio_transcoder.hpp"

#include <algorithm>
#include <vector>

#include "codec_loops.hpp"

namespace quillex::host::mp4 {

namespace {

constexpr const char* kDecodeFailed = "无法解码录制文件的声音";
constexpr const char* kEncodeFailed = "AAC 编码失败";
// At 64 kbit/s per channel, mono gets 64000 and stereo 128000.
constexpr int64_t kBitRatePerChannel = 64'000;

bool supportsRate(const AVCodec& codec, int rate) {
  // A codec with no list of sample rates accepts any rate; otherwise the list ends at zero.
  if (!codec.supported_samplerates) return true;
  for (const int* supported = codec.supported_samplerates; *supported; ++supported) {
    if (*supported == rate) return true;
  }
  return false;
}

}  // namespace

AudioTranscoder::AudioTranscoder(const AVStream& source, Mp4Writer& writer)
    : writer_(writer), sourceTimeBase_(source.time_base) {
  const AVCodec* decoder = avcodec_find_decoder(source.codecpar->codec_id);
  if (!decoder) {
    throw ConversionFailure(std::string(kDecodeFailed) + "（" + avcodec_get_name(source.codecpar->codec_id) + "）");
  }
  decoder_.reset(avcodec_alloc_context3(decoder));
  check(avcodec_parameters_to_context(decoder_.get(), source.codecpar), kDecodeFailed);
  decoder_->pkt_timebase = source.time_base;
  check(avcodec_open2(decoder_.get(), decoder, nullptr), kDecodeFailed);

  const AVCodec* encoder = avcodec_find_encoder_by_name("aac");
  if (!encoder) throw ConversionFailure("没有可用的 AAC 编码器");
  encoder_.reset(avcodec_alloc_context3(encoder));
  encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;  // the only format the AAC encoder takes
  // If the source rate is not supported, the encoder uses 48000 and the resampler converts to it.
  encoder_->sample_rate = supportsRate(*encoder, decoder_->sample_rate) ? decoder_->sample_rate : 48000;
  // An unspecified layout or more than two channels gets a default layout: six channels become
  // stereo, and an unspecified count of 0 or 1 becomes mono.
  if (decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || decoder_->ch_layout.nb_channels > 2) {
    // Microphones give mono or stereo; anything else is mixed to stereo.
    av_channel_layout_default(&encoder_->ch_layout, std::clamp(decoder_->ch_layout.nb_channels, 1, 2));
  } else {
    check(av_channel_layout_copy(&encoder_->ch_layout, &decoder_->ch_layout), kEncodeFailed);
  }
  encoder_->bit_rate = kBitRatePerChannel * encoder_->ch_layout.nb_channels;
  // A time base of one over the sample rate makes each pts a sample count, so at 48000 Hz a pts of
  // 48000 is one second.
  encoder_->time_base = {1, encoder_->sample_rate};
  // The flag must be set before avcodec_open2 so the encoder puts its setup data in the stream
  // header rather than in packets.
  if (writer.wantsGlobalHeaders()) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(avcodec_open2(encoder_.get(), encoder, nullptr), kEncodeFailed);
  stream_ = writer.addEncodedStream(*encoder_);

  // The queue starts at one frame_size and grows as samples are written.
  queue_.reset(av_audio_fifo_alloc(encoder_->sample_fmt, encoder_->ch_layout.nb_channels, encoder_->frame_size));
  if (!queue_) throw ConversionFailure(kEncodeFailed);
}

void AudioTranscoder::send(const AVPacket& packet) {
  // A damaged packet is dropped, so there is nothing new to decode.
  if (sendToDecoder(decoder_.get(), &packet, kDecodeFailed)) decodeAvailable();
}

void AudioTranscoder::finish() {
  sendToDecoder(decoder_.get(), nullptr, kDecodeFailed);
  decodeAvailable();
  resample(nullptr);
  encodeQueued(true);
  encode(nullptr);
}

void AudioTranscoder::decodeAvailable() {
  receiveDecodedFrames(decoder_.get(), decoded_.get(), kDecodeFailed, [this](AVFrame* decoded) {
    if (nextPts_ == AV_NOPTS_VALUE) {
      // The sound starts where the recording put it; later timestamps follow
      // from the sample count, so small jitter cannot open gaps.
      const int64_t start = decoded->best_effort_timestamp;
      // For example, a start of 960 in 1/48000 gives 960 at a 48000 Hz encoder rate; a negative
      // start is clamped to 0.
      nextPts_ =
          start == AV_NOPTS_VALUE ? 0 : std::max<int64_t>(0, av_rescale_q(start, sourceTimeBase_, encoder_->time_base));
    }
    resample(decoded);
    // Unreferencing the frame lets decoded_ be reused for the next frame.
    av_frame_unref(decoded);
    encodeQueued(false);
  });
}

// Converts to the encoder's format and appends to the queue; without a frame
// it drains what the resampler still holds.
void AudioTranscoder::resample(AVFrame* frame) {
  // If no frame ever arrived, no resampler exists and there is nothing to drain.
  if (!resampler_ && !frame) return;
  if (!resampler_) {
    SwrContext* created = nullptr;
    // The resampler is built once from the first frame's layout, format and rate.
    check(swr_alloc_set_opts2(&created, &encoder_->ch_layout, encoder_->sample_fmt, encoder_->sample_rate,
                              &frame->ch_layout, static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                              nullptr),
          kEncodeFailed);
    resampler_.reset(created);
    check(swr_init(resampler_.get()), kEncodeFailed);
  }
  const int inputSamples = frame ? frame->nb_samples : 0;
  // This is an upper bound that includes the samples the resampler still buffers; with no input it
  // counts only those buffered samples.
  const int capacity = swr_get_out_samples(resampler_.get(), inputSamples);
  if (capacity <= 0) return;
  uint8_t** planes = nullptr;
  check(av_samples_alloc_array_and_samples(&planes, nullptr, encoder_->ch_layout.nb_channels, capacity,
                                           encoder_->sample_fmt, 0),
        kEncodeFailed);
  const int converted = swr_convert(resampler_.get(), planes, capacity,
                                    frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inputSamples);
  const int queued = converted > 0 ? av_audio_fifo_write(queue_.get(), reinterpret_cast<void**>(planes), converted) : 0;
  // The planes are freed before either check can throw, so a failure does not leak them.
  av_freep(&planes[0]);
  av_freep(&planes);
  check(converted, kEncodeFailed);
  check(queued, kEncodeFailed);
}

// Encodes whole encoder frames from the queue, and with all the short rest.
void AudioTranscoder::encodeQueued(bool all) {
  const int frameSize = encoder_->frame_size;
  // With frameSize 1024 and 2500 queued samples, two full frames are encoded and 452 samples wait;
  // only all=true sends that short rest.
  while (av_audio_fifo_size(queue_.get()) >= frameSize || (all && av_audio_fifo_size(queue_.get()) > 0)) {
    const int samples = std::min(frameSize, av_audio_fifo_size(queue_.get()));
    av_frame_unref(input_.get());
    input_->nb_samples = samples;
    input_->format = encoder_->sample_fmt;
    input_->sample_rate = encoder_->sample_rate;
    check(av_channel_layout_copy(&input_->ch_layout, &encoder_->ch_layout), kEncodeFailed);
    check(av_frame_get_buffer(input_.get(), 0), kEncodeFailed);
    check(av_audio_fifo_read(queue_.get(), reinterpret_cast<void**>(input_->data), samples), kEncodeFailed);
    // The pts advances by the sample count, so consecutive frames follow each other with no gap.
    input_->pts = nextPts_;
    nextPts_ += samples;
    encode(input_.get());
  }
}

void AudioTranscoder::encode(AVFrame* frame) {
  encodeAndWrite(encoder_.get(), frame, encoded_.get(), writer_, stream_, kEncodeFailed);
}

}  // namespace quillex::host::mp4
