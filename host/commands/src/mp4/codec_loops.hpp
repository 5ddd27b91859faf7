// The send/receive loops every FFmpeg decoder and encoder of the conversion
// runs: what differs between sound and picture is only what happens to each
// decoded frame.
#pragma once

#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "av_handles.hpp"
#include "mp4_writer.hpp"

namespace quillex::host::mp4 {

// Sends a packet (nullptr: the end) to the decoder. A damaged packet is dropped
// (it costs a picture or a moment of sound, not the recording): false then.
inline bool sendToDecoder(AVCodecContext* decoder, const AVPacket* packet, std::string_view reason) {
  const int status = avcodec_send_packet(decoder, packet);
  if (packet != nullptr && status == AVERROR_INVALIDDATA) return false;
  check(status, reason);
  return true;
}

// Hands every frame the decoder has ready to `use`; a damaged frame is skipped.
template <typename UseFrame>
void receiveDecodedFrames(AVCodecContext* decoder, AVFrame* frame, std::string_view reason, UseFrame&& use) {
  while (true) {
    const int status = avcodec_receive_frame(decoder, frame);
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
    if (status == AVERROR_INVALIDDATA) continue;
    check(status, reason);
    use(frame);
  }
}

// Sends a frame (nullptr: the end) to the encoder and writes every packet it gives back.
inline void encodeAndWrite(AVCodecContext* encoder, AVFrame* frame, AVPacket* packet, Mp4Writer& writer, int stream,
                           std::string_view reason) {
  check(avcodec_send_frame(encoder, frame), reason);
  while (true) {
    const int status = avcodec_receive_packet(encoder, packet);
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
    check(status, reason);
    writer.write(packet, stream, encoder->time_base);
  }
}

}  // namespace quillex::host::mp4
