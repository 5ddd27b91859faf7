// The MP4 being written, into a temporary file: streams are added first,
// then begin() writes the header, packets follow in any interleaving, and
// finish() writes the index at the front of the file (fast start) and closes
// it. Dropping an unfinished writer closes the file; the caller removes it.
#pragma once

#include <filesystem>
#include <vector>

#include "av_handles.hpp"

namespace quillex::host::mp4 {

class Mp4Writer {
 public:
  explicit Mp4Writer(const std::filesystem::path& file);

  // A stream that copies the source's packets as they are.
  int addCopiedStream(const AVStream& source);
  // A stream fed by an opened encoder.
  int addEncodedStream(const AVCodecContext& encoder);
  // Whether encoders must put their headers in the stream's extra data.
  bool wantsGlobalHeaders() const;

  void begin();
  // Writes and releases the packet, whose times are in timeBase.
  void write(AVPacket* packet, int stream, AVRational timeBase);
  void finish();

  int64_t packetsWritten(int stream) const { return tracks_.at(stream).packets; }

 private:
  struct Track {
    int64_t lastDts = AV_NOPTS_VALUE;
    int64_t packets = 0;
  };

  OutputContext context_;
  std::vector<Track> tracks_;
};

}  // namespace quillex::host::mp4
