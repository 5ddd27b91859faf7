// Gives a live WebM recording (Segment of unknown size, no Duration) its
// duration, so that players show its length and can seek.
//
// The file is read as a tree of EBML elements: the top level, the children
// of each top-level Segment and the children of each Info in a Segment; every
// other element is carried as its data bytes. Every element is written again
// as its ID and size in their shortest form (never the all-ones "unknown
// size") and its data; an element whose size runs past its parent's end ends
// there. In the first Segment's first Info, TimecodeScale becomes one
// millisecond (0F 42 40) and Duration the given milliseconds: a Duration of 0
// keeps its float width, a missing one is appended as an 8-byte double. A
// positive Duration, a missing Segment, Info or TimecodeScale, or malformed
// bytes on the way leave the file as it is.
//
// A recording can be gigabytes long, so the patch is planned rather than
// written: the plan lists the output as pieces, each either new bytes or a
// range of the original file, and the planner only ever reads element
// headers and the Info. It works from the windows of the file the caller has
// read, and when it needs bytes it was not given it says which; the caller
// reads them and asks again with the windows so far:
//   1. plan = planWebmDurationPatch(windows, fileSize, ms), windows holding
//      (say) the first MiB;
//   2. while plan.status is NeedBytes: read at least plan.needLength bytes at
//      plan.needOffset, add them to the windows, plan again;
//   3. Ready: the output is the pieces in order; Unchanged: keep the file.
// Given the same file, the answer does not depend on how it was windowed.
// Nothing here throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillex {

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

// `durationMs` must be finite and positive, else the file stays unchanged.
WebmPlan planWebmDurationPatch(std::span<const WebmWindow> windows, std::uint64_t fileSize, double durationMs);

// The whole file in, the patched file out; nothing when it stays unchanged.
std::optional<std::vector<std::uint8_t>> patchWebmDuration(std::span<const std::uint8_t> file, double durationMs);

}  // namespace quillex
