// Gives a live WebM recording (Segment of unknown size, no Duration) its
// duration, so that players show its length and can seek.
//
// The file is read as a tree of EBML elements: the top level, the children
// of each top-level Segment and the children of each Info in a Segment; every
// other element is carried as its data bytes. Every element is written again
// as its ID and size in their shortest form (never the all-ones "unknown
// size") and its data. In the first Segment's first Info, TimecodeScale
// becomes one millisecond (0F 42 40) and Duration the given milliseconds: a
// Duration of 0 keeps its float width, a missing one is appended as an 8-byte
// double.
//
// The file stays as it is when the patch cannot keep it readable as it was:
// a positive Duration; a missing Segment, Info or TimecodeScale; malformed
// bytes on the way; an element whose size runs past its parent's end inside
// the file (cutting it would hand the bytes after it to another element); an
// unknown size anywhere but on a Segment or a Cluster, the two elements a live
// recorder leaves open (those end at their parent's end); or more than
// kWebmMostElements elements on the way, which no recorder writes. Only an
// element cut off by the end of the file (a truncated recording) is cut.
//
// A recording can be gigabytes long, so the patch is planned rather than
// written: the plan lists the output as pieces, each either new bytes or a
// range of the original file, and the planner only ever reads element
// headers and the Info. It works from the windows of the file the caller has
// read, and when it needs bytes it was not given it says which:
//   1. WebmDurationPlanner planner(fileSize, ms);
//      planner.addWindow(...) with (say) the first MiB;
//   2. while planner.plan().status is NeedBytes: read at least needLength
//      bytes at needOffset and add them as a window;
//   3. Ready: the output is the pieces in order; Unchanged: keep the file.
// The planner goes on from where it stopped, so the work of all rounds
// together is linear in the elements read. Given the same file, the answer
// does not depend on how it was windowed.
// Nothing here throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quillex {

// Top-level, Segment and Info elements read before a file counts as not a
// recording: a recorder writes a handful, and a few per cluster at most.
inline constexpr std::uint64_t kWebmMostElements = 1 << 16;

// Bytes of the file starting at `offset`.
struct WebmWindow {
  std::uint64_t offset = 0;
  std::span<const std::uint8_t> bytes;
};

struct WebmPiece {
  enum class Source : std::uint8_t { Fresh, Original };
  Source source = Source::Original;
  // Fresh: where the piece lies in WebmPlan::fresh; Original: in the file.
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct WebmPlan {
  enum class Status : std::uint8_t { Unchanged, NeedBytes, Ready };
  Status status = Status::Unchanged;
  // NeedBytes: the range to read before asking again.
  std::uint64_t needOffset = 0;
  std::uint64_t needLength = 0;
  // Ready: the patched file, piece after piece.
  std::vector<WebmPiece> pieces;
  std::vector<std::uint8_t> fresh;

  std::uint64_t outputSize() const;
};

class WebmDurationPlanner {
 public:
  // `durationMs` must be finite and positive, else the file stays unchanged.
  WebmDurationPlanner(std::uint64_t fileSize, double durationMs);
  ~WebmDurationPlanner();
  WebmDurationPlanner(const WebmDurationPlanner&) = delete;
  WebmDurationPlanner& operator=(const WebmDurationPlanner&) = delete;

  // The bytes are not copied: they must stay where they are until the
  // planner is done.
  void addWindow(WebmWindow window);
  // Goes on with the windows added so far. The plan stays valid until the
  // next call; once Ready or Unchanged it stays so.
  const WebmPlan& plan();
  // Element headers read so far, including reads that stopped for missing
  // bytes and were made again: the measure of the planner's work.
  std::uint64_t headersRead() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// One plan from the given windows, in any order and overlapping.
WebmPlan planWebmDurationPatch(std::span<const WebmWindow> windows, std::uint64_t fileSize, double durationMs);

// The whole file in, the patched file out; nothing when it stays unchanged.
std::optional<std::vector<std::uint8_t>> patchWebmDuration(std::span<const std::uint8_t> file, double durationMs);

}  // namespace quillex
