// The conversion of one recording: read its packets once, copy or encode
// each stream into the MP4, report how far it got, and give the finished
// file its name.
#include "quillex_host/mp4_conversion.hpp"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "audio_transcoder.hpp"
#include "av_handles.hpp"
#include "mp4_writer.hpp"
#include "source_file.hpp"
#include "temporary_file.hpp"
#include "video_transcoder.hpp"

namespace quillex::host {

namespace {

using namespace mp4;

// Reading ends just short of 1: writing the index at the front still
// rewrites the whole file.
constexpr double kReadShare = 0.99;

AVRational usableFrameRate(AVFormatContext* context, AVStream* stream) {
  const AVRational guessed = av_guess_frame_rate(context, stream, nullptr);
  const double rate = guessed.den > 0 ? av_q2d(guessed) : 0;
  return rate >= 1 && rate <= 240 ? guessed : AVRational{30, 1};
}

class Conversion {
 public:
  explicit Conversion(const Mp4ConversionRequest& request) : request_(request) {}

  Mp4ConversionResult run() {
    Mp4ConversionResult result;
    SourceFile source(request_.source);
    TemporaryFile temporary(request_.target);
    if (request_.onTemporaryFile) request_.onTemporaryFile(temporary.path());
    Mp4Writer writer(temporary.path());

    AVStream* video = source.video();
    std::optional<int> copiedVideo;
    std::unique_ptr<VideoTranscoder> videoTranscoder;
    if (video->codecpar->codec_id == AV_CODEC_ID_H264) {
      copiedVideo = writer.addCopiedStream(*video);
      result.remuxed = true;
      result.encoder = "copy";
    } else {
      videoTranscoder = std::make_unique<VideoTranscoder>(*video, usableFrameRate(source.context(), video),
                                                          source.videoBitRate(), request_.encoderPreference, writer);
      result.encoder = videoTranscoder->encoderName();
    }
    AVStream* audio = source.audio();
    std::optional<int> copiedAudio;
    std::unique_ptr<AudioTranscoder> audioTranscoder;
    if (audio && audio->codecpar->codec_id == AV_CODEC_ID_AAC) {
      copiedAudio = writer.addCopiedStream(*audio);
    } else if (audio) {
      audioTranscoder = std::make_unique<AudioTranscoder>(*audio, writer);
    }

    writer.begin();
    int64_t videoPackets = 0;
    Packet packet = makePacket();
    while (source.read(packet.get())) {
      if (cancelled()) throw ConversionFailure(std::string(kMp4ConversionCancelled));
      report(source.progress(*packet) * kReadShare);
      if (packet->stream_index == video->index) {
        ++videoPackets;
        if (copiedVideo) {
          writer.write(packet.get(), *copiedVideo, video->time_base);
        } else {
          videoTranscoder->send(*packet);
        }
      } else if (copiedAudio) {
        writer.write(packet.get(), *copiedAudio, audio->time_base);
      } else {
        audioTranscoder->send(*packet);
      }
      av_packet_unref(packet.get());
    }
    if (videoPackets == 0) throw ConversionFailure("录制文件中没有视频画面");
    if (videoTranscoder) videoTranscoder->finish();
    if (audioTranscoder) audioTranscoder->finish();
    if (cancelled()) throw ConversionFailure(std::string(kMp4ConversionCancelled));
    writer.finish();
    result.path = temporary.commit(request_.target);
    report(1);
    return result;
  }

 private:
  bool cancelled() const { return request_.cancel && request_.cancel->load(); }

  void report(double fraction) {
    // Per packet is far more often than anyone looks: only steps of 0.1 %.
    if (!request_.onProgress || fraction < reported_ + 0.001) return;
    reported_ = fraction;
    request_.onProgress(fraction);
  }

  const Mp4ConversionRequest& request_;
  double reported_ = -1;
};

}  // namespace

Mp4ConversionResult convertToMp4(const Mp4ConversionRequest& request) {
  // FFmpeg writes its encoders' chatter to stderr; only warnings are worth it.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_WARNING); });

  const auto start = std::chrono::steady_clock::now();
  Mp4ConversionResult result;
  try {
    result = Conversion(request).run();
  } catch (const ConversionFailure& failure) {
    result = {};
    result.error = failure.what();
  } catch (const std::exception& failure) {
    // Out of memory, a file system error: still an answer, never a crash.
    result = {};
    result.error = std::string("转换时出错：") + failure.what();
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

}  // namespace quillex::host
