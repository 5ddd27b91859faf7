// Feeds arbitrary files through the WebM duration patch, whole and in the
// small windows the planner asks for (each in its own allocation, so a read
// past a window is caught). Both must give the same answer, the windowed
// planner reading each header about once; a patched file must read back as
// well-formed elements in their shortest form, holding the duration and a
// millisecond tick, and must not be patched again.
//
// The first three bytes choose the reading: the read-ahead, the first
// window's length and the duration; the rest is the file.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "quillex/webm_duration.hpp"

using namespace quillex;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Names the broken rule in the crash report.
#define check(ok) ((ok) ? void(0) : (std::fprintf(stderr, "failed: %s\n", #ok), std::abort()))

std::optional<Bytes> patchInWindows(std::span<const std::uint8_t> file, double ms, std::size_t first,
                                    std::size_t readAhead) {
  // A deque: the planner keeps pointing at the bytes of earlier windows.
  std::deque<std::pair<std::uint64_t, Bytes>> read;
  WebmDurationPlanner planner(file.size(), ms);
  auto readAt = [&](std::uint64_t offset, std::uint64_t length) {
    length = std::min<std::uint64_t>(length, file.size() - offset);
    read.emplace_back(offset, Bytes(file.begin() + offset, file.begin() + offset + length));
    planner.addWindow({offset, read.back().second});
  };
  readAt(0, first);
  // Every request is for a byte not read yet, so the file runs out first.
  for (std::size_t round = 0; round <= file.size() + 1; ++round) {
    const WebmPlan& plan = planner.plan();
    // Each header is read once, and again only when a round stopped inside
    // it; headers never overlap and take at least 2 bytes.
    check(planner.headersRead() <= round + 1 + file.size() / 2);
    if (plan.status == WebmPlan::Status::Unchanged) return std::nullopt;
    if (plan.status == WebmPlan::Status::Ready) {
      Bytes out;
      for (const WebmPiece& p : plan.pieces) {
        const std::span<const std::uint8_t> from = p.source == WebmPiece::Source::Fresh ? plan.fresh : file;
        check(p.length > 0 && p.offset <= from.size() && p.length <= from.size() - p.offset);
        out.insert(out.end(), from.begin() + p.offset, from.begin() + p.offset + p.length);
      }
      check(out.size() == plan.outputSize());
      return out;
    }
    check(plan.needLength > 0 && plan.needOffset < file.size() && plan.needLength <= file.size() - plan.needOffset);
    for (const auto& [offset, bytes] : read)
      check(plan.needOffset < offset || plan.needOffset >= offset + bytes.size());
    readAt(plan.needOffset, std::max<std::uint64_t>(plan.needLength, readAhead));
  }
  std::abort();
}

// A shortest-form vint at `at`, which must lie before `end`; a size must not be all ones.
std::uint64_t vint(std::span<const std::uint8_t> bytes, std::size_t& at, std::size_t end) {
  check(at < end && bytes[at] != 0);
  const unsigned length = static_cast<unsigned>(std::countl_zero(bytes[at])) + 1;
  check(length <= end - at);
  std::uint64_t value = bytes[at] & (0xFFu >> length);
  for (unsigned i = 1; i < length; ++i) value = value << 8 | bytes[at + i];
  at += length;
  check(value < (std::uint64_t{1} << (7 * length)) - 1);
  check(length == 1 || value >= (std::uint64_t{1} << (7 * (length - 1))) - 1);
  return value;
}

struct Read {
  bool infoSeen = false;
  bool scaleSet = false;
  bool durationSet = false;
};

// Reads the patched file's elements down to the first Segment's first Info.
void readBack(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t end, int depth, double ms,
              bool firstSegment, Read& read) {
  bool segmentSeen = false;
  bool scaleSeen = false;
  bool durationSeen = false;
  while (at < end) {
    const std::uint64_t id = vint(bytes, at, end);
    const std::uint64_t size = vint(bytes, at, end);
    check(size <= end - at);
    const std::span<const std::uint8_t> data = bytes.subspan(at, size);
    if (depth == 0 && id == 0x08538067) {
      readBack(bytes, at, at + size, 1, ms, !segmentSeen, read);
      segmentSeen = true;
    } else if (depth == 1 && id == 0x0549A966) {
      readBack(bytes, at, at + size, 2, ms, firstSegment && !read.infoSeen, read);
      if (firstSegment) read.infoSeen = true;
    } else if (depth == 2 && firstSegment && id == 0x0AD7B1 && !scaleSeen) {
      scaleSeen = true;
      read.scaleSet = size == 3 && data[0] == 0x0F && data[1] == 0x42 && data[2] == 0x40;
    } else if (depth == 2 && firstSegment && id == 0x0489 && !durationSeen) {
      durationSeen = true;
      std::uint64_t bits = 0;
      for (std::uint8_t b : data) bits = bits << 8 | b;
      if (size == 4) {
        float value;
        const auto narrow = static_cast<std::uint32_t>(bits);
        std::memcpy(&value, &narrow, 4);
        read.durationSet = value == static_cast<float>(ms);
      } else if (size == 8) {
        double value;
        std::memcpy(&value, &bits, 8);
        read.durationSet = value == ms;
      }
    }
    at += size;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t readAhead = 1 + data[0] % 32;
  const std::size_t first = data[1];
  const double ms = 1 + data[2] * 37.5;
  const std::span<const std::uint8_t> file(data + 3, size - 3);

  const std::optional<Bytes> whole = patchWebmDuration(file, ms);
  check(patchInWindows(file, ms, first, readAhead) == whole);
  if (!whole) return 0;
  Read read;
  readBack(*whole, 0, whole->size(), 0, ms, false, read);
  check(read.infoSeen && read.scaleSet && read.durationSet);
  check(!patchWebmDuration(*whole, ms + 1).has_value());
  return 0;
}
