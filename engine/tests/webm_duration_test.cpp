// Setting a live WebM recording's duration: the hand-written byte cases of
// golden/webm_duration.json (the page's engine.wasm is held against the same
// file), then the planner fed small windows of generated recordings.
#include "quillex/webm_duration.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace quillex {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::json;

// "1A45DFA3 8F 61*3": hex bytes, spaces for reading, XX*N for N times XX.
Bytes fromHex(const std::string& text) {
  Bytes out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16));
    i += 2;
    std::size_t times = 1;
    if (i < text.size() && text[i] == '*') {
      std::size_t digits = 0;
      times = std::stoul(text.substr(i + 1), &digits);
      i += 1 + digits;
    }
    out.insert(out.end(), times, byte);
  }
  return out;
}

Bytes fromLines(const Json& lines) {
  Bytes out;
  for (const Json& line : lines) {
    const Bytes part = fromHex(line.get<std::string>());
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

const Json& goldenCases() {
  static const Json cases = [] {
    std::ifstream in(QUILLEX_GOLDEN_DIR "/webm_duration.json");
    return Json::parse(in).at("cases");
  }();
  return cases;
}

// ---- generated recordings ----------------------------------------------------

// An element: its ID as written, a size in the shortest form and the data.
Bytes element(std::uint32_t id, const Bytes& data) {
  Bytes out;
  for (int shift = 24; shift >= 0; shift -= 8)
    if (const auto b = static_cast<std::uint8_t>(id >> shift); b != 0 || !out.empty()) out.push_back(b);
  const std::uint64_t size = data.size();
  unsigned length = 1;
  while (size >= (std::uint64_t{1} << (7 * length)) - 1) ++length;
  const std::uint64_t marked = size | (std::uint64_t{1} << (7 * length));
  for (unsigned i = length; i-- > 0;) out.push_back(static_cast<std::uint8_t>(marked >> (8 * i)));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// The same, as a live recording writes it: unknown size.
Bytes liveElement(std::uint32_t id, const Bytes& data) {
  Bytes out = element(id, {});
  out.back() = 0x01;
  out.insert(out.end(), 7, 0xFF);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

constexpr std::uint32_t kEbml = 0x1A45DFA3, kSegment = 0x18538067, kInfo = 0x1549A966, kScale = 0x2AD7B1,
                        kMuxingApp = 0x4D80, kTracks = 0x1654AE6B, kCluster = 0x1F43B675, kTimecode = 0xE7,
                        kSimpleBlock = 0xA3, kVoid = 0xEC;

// A cluster of `blocks` frames of `frameBytes` each, of known or unknown size.
Bytes cluster(bool live, int blocks, std::size_t frameBytes, std::uint8_t fill) {
  Bytes data = element(kTimecode, {0x00});
  for (int i = 0; i < blocks; ++i) data = join({data, element(kSimpleBlock, Bytes(frameBytes, fill))});
  return live ? liveElement(kCluster, data) : element(kCluster, data);
}

// A recording as a browser writes it live, or as a muxer writes clusters of
// known size behind a Segment of unknown size.
Bytes recording(bool liveClusters, int clusters, std::size_t frameBytes) {
  Bytes body = join({element(kInfo, join({element(kScale, {0x0F, 0x42, 0x40}), element(kMuxingApp, {'Q', 'x'})})),
                     element(kTracks, Bytes(40, 0xAE))});
  for (int i = 0; i < clusters; ++i)
    body = join({body, cluster(liveClusters, 3, frameBytes, static_cast<std::uint8_t>(i))});
  return join({element(kEbml, fromHex("4282 84 7765626D")), liveElement(kSegment, body)});
}

const Bytes kEbmlHeader = element(kEbml, fromHex("4282 84 7765626D"));
const Bytes kInfoElement = element(kInfo, element(kScale, {0x0F, 0x42, 0x40}));

// ---- the planner, as the page drives it ---------------------------------------

struct WindowedRun {
  std::optional<Bytes> output;
  int rounds = 0;
  std::uint64_t bytesRead = 0;
  std::uint64_t headersRead = 0;
};

Bytes assemble(const WebmPlan& plan, const Bytes& file) {
  Bytes out;
  for (const WebmPiece& p : plan.pieces) {
    const Bytes& from = p.source == WebmPiece::Source::Fresh ? plan.fresh : file;
    EXPECT_LE(p.offset + p.length, from.size());
    out.insert(out.end(), from.begin() + p.offset, from.begin() + p.offset + p.length);
  }
  EXPECT_EQ(out.size(), plan.outputSize());
  return out;
}

// Reads `first` bytes, then whatever the planner asks for (at least
// `readAhead` bytes each time), until it answers.
WindowedRun planInWindows(const Bytes& file, double ms, std::size_t first, std::size_t readAhead) {
  // A deque: the planner keeps pointing at the bytes of earlier windows.
  std::deque<Bytes> read;
  WindowedRun run;
  WebmDurationPlanner planner(file.size(), ms);
  auto readAt = [&](std::uint64_t offset, std::uint64_t length) {
    length = std::min<std::uint64_t>(length, file.size() - offset);
    planner.addWindow({offset, read.emplace_back(file.begin() + offset, file.begin() + offset + length)});
    run.bytesRead += length;
  };
  readAt(0, first);
  for (; run.rounds < 100000; ++run.rounds) {
    const WebmPlan& plan = planner.plan();
    run.headersRead = planner.headersRead();
    if (plan.status == WebmPlan::Status::Unchanged) return run;
    if (plan.status == WebmPlan::Status::Ready) {
      run.output = assemble(plan, file);
      return run;
    }
    EXPECT_GT(plan.needLength, 0u);
    EXPECT_LE(plan.needOffset + plan.needLength, file.size());
    readAt(plan.needOffset, std::max<std::uint64_t>(plan.needLength, readAhead));
  }
  ADD_FAILURE() << "the planner kept asking for bytes";
  return run;
}

std::string hex(const std::optional<Bytes>& bytes) {
  if (!bytes) return "unchanged";
  std::string out;
  for (std::uint8_t b : *bytes) {
    static const char digits[] = "0123456789ABCDEF";
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// ---- cases ------------------------------------------------------------------------

TEST(WebmDuration, HandWrittenCases) {
  for (const Json& c : goldenCases()) {
    SCOPED_TRACE(c.at("name").get<std::string>());
    const Bytes input = fromLines(c.at("input"));
    const std::optional<Bytes> expected =
        c.at("output").is_null() ? std::nullopt : std::optional<Bytes>(fromLines(c.at("output")));
    EXPECT_EQ(hex(patchWebmDuration(input, c.at("durationMs").get<double>())), hex(expected));
  }
}

// However the file is cut into windows, the answer is the whole file's.
TEST(WebmDuration, WindowsGiveTheWholeFilesAnswer) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const Json& c : goldenCases()) files.emplace_back(c.at("name").get<std::string>(), fromLines(c.at("input")));
  files.emplace_back("live clusters", recording(true, 4, 300));
  files.emplace_back("clusters of known size", recording(false, 6, 300));
  for (const auto& [name, file] : files) {
    const std::string whole = hex(patchWebmDuration(file, 5000));
    for (std::size_t window : {1, 2, 5, 16, 100, 4096}) {
      SCOPED_TRACE(name + ", windows of " + std::to_string(window) + " bytes");
      EXPECT_EQ(hex(planInWindows(file, 5000, window, window).output), whole);
      EXPECT_EQ(hex(planInWindows(file, 5000, 0, window).output), whole);
    }
  }
}

// Windows handed over all at once, overlapping and out of order.
TEST(WebmDuration, OverlappingWindowsGiveTheWholeFilesAnswer) {
  const Bytes file = recording(false, 5, 50);
  for (std::size_t step : {3, 7, 40}) {
    std::vector<WebmWindow> windows;
    for (std::size_t at = 0; at < file.size(); at += step) {
      const std::size_t length = std::min(step * 2, file.size() - at);
      windows.push_back({at, std::span(file).subspan(at, length)});
    }
    std::reverse(windows.begin(), windows.end());
    const WebmPlan plan = planWebmDurationPatch(windows, file.size(), 5000);
    ASSERT_EQ(plan.status, WebmPlan::Status::Ready) << "step " << step;
    EXPECT_EQ(hex(assemble(plan, file)), hex(patchWebmDuration(file, 5000))) << "step " << step;
  }
}

// Between clusters of known size the planner reads headers only: a few
// bytes per cluster, never the frames.
TEST(WebmDuration, ClustersOfKnownSizeAreSteppedOverNotRead) {
  const int clusters = 40;
  const Bytes file = recording(false, clusters, 20000);
  const WindowedRun run = planInWindows(file, 5000, 4096, 16);
  ASSERT_TRUE(run.output.has_value());
  EXPECT_EQ(hex(run.output), hex(patchWebmDuration(file, 5000)));
  // One read per cluster header but the first, which the first window holds.
  EXPECT_EQ(run.rounds, clusters - 1);
  EXPECT_LE(run.bytesRead, 4096u + 16u * clusters);
}

// A live recording's frames stay in the original file: the plan's new bytes
// are the rewritten headers and Info only.
TEST(WebmDuration, TheFramesStayInTheOriginalFile) {
  const Bytes file = recording(true, 2, 500000);
  const WebmPlan plan =
      planWebmDurationPatch(std::vector<WebmWindow>{{0, std::span(file).first(4096)}}, file.size(), 5000);
  ASSERT_EQ(plan.status, WebmPlan::Status::Ready);
  EXPECT_LT(plan.fresh.size(), 64u);
  // The EBML header; new Segment and Info headers; TimecodeScale's header, its
  // new value; MuxingApp; the new Duration; Tracks; the new Cluster header; the frames.
  EXPECT_EQ(plan.pieces.size(), 9u);
  const WebmPiece& frames = plan.pieces.back();
  EXPECT_EQ(frames.source, WebmPiece::Source::Original);
  EXPECT_EQ(frames.offset + frames.length, file.size());
  EXPECT_GT(frames.length, 1000000u);
  EXPECT_EQ(plan.outputSize(), patchWebmDuration(file, 5000)->size());
}

TEST(WebmDuration, OnlyAFiniteDurationAboveZeroIsWritten) {
  const Bytes file = recording(true, 1, 10);
  for (double ms : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_FALSE(patchWebmDuration(file, ms).has_value()) << ms;
  EXPECT_TRUE(patchWebmDuration(file, 0.5).has_value());
}

// A parent whose size was made smaller in the file: its last child now runs
// past it, and the bytes past the parent's end still read as elements. Cutting
// the child there would move them out of it (the last frame out of its
// Cluster), so the file stays as it is; the unchanged file patches.
TEST(WebmDuration, AChildRunningPastItsParentInsideTheFileIsNeverCut) {
  struct Case {
    const char* name;
    Bytes intact, mutated;
  };
  std::vector<Case> cases;
  {
    Bytes body = join({kInfoElement, cluster(false, 3, 300, 1), cluster(false, 3, 300, 2)});
    const Bytes lastFrame = element(kSimpleBlock, Bytes(300, 2));
    const Bytes intact = join({kEbmlHeader, element(kSegment, body)});
    body.resize(body.size() - lastFrame.size());
    cases.push_back({"a Cluster past its Segment", intact, join({kEbmlHeader, element(kSegment, body), lastFrame})});
  }
  {
    // The muxing app's name is itself element bytes: a Void.
    const Bytes app = element(kMuxingApp, element(kVoid, {0, 0}));
    Bytes info = join({element(kScale, {0x0F, 0x42, 0x40}), app});
    const Bytes tail = join({element(kTracks, Bytes(40, 0xAE)), cluster(true, 2, 100, 1)});
    const Bytes intact = join({kEbmlHeader, liveElement(kSegment, join({element(kInfo, info), tail}))});
    info.resize(info.size() - 4);
    const Bytes mutated =
        join({kEbmlHeader, liveElement(kSegment, join({element(kInfo, info), element(kVoid, {0, 0}), tail}))});
    cases.push_back({"a muxing app past its Info", intact, mutated});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.intact.size(), c.mutated.size());
    EXPECT_TRUE(patchWebmDuration(c.intact, 5000).has_value());
    EXPECT_EQ(hex(patchWebmDuration(c.mutated, 5000)), "unchanged");
    for (std::size_t window : {1, 16, 4096})
      EXPECT_EQ(hex(planInWindows(c.mutated, 5000, window, window).output), "unchanged");
  }
}

// Runs of 2-byte elements (Void, EC 80) in the Segment: nothing a recorder
// writes. The planner gives up at its element cap, however the file is read.
TEST(WebmDuration, ARunOfTinyElementsEndsAtTheElementCap) {
  Bytes body = kInfoElement;
  body.reserve(4 << 20);
  while (body.size() < (4u << 20)) body.insert(body.end(), {0xEC, 0x80});
  const Bytes file = join({kEbmlHeader, liveElement(kSegment, body)});
  for (auto [first, readAhead] : {std::pair<std::size_t, std::size_t>{1 << 20, 4096}, {4096, 4096}, {16, 16}}) {
    SCOPED_TRACE("first read " + std::to_string(first) + ", then " + std::to_string(readAhead));
    const WindowedRun run = planInWindows(file, 5000, first, readAhead);
    EXPECT_FALSE(run.output.has_value());
    // Each header once, and again only when a read stopped inside it.
    EXPECT_LE(run.headersRead, kWebmMostElements + static_cast<std::uint64_t>(run.rounds) + 1);
    EXPECT_LE(run.bytesRead, std::max<std::uint64_t>(first, 2 * kWebmMostElements + 64) + readAhead);
  }
}

// Below the cap, tiny elements spread so that each of about a thousand reads
// brings a few: every read walks only the elements it brought.
TEST(WebmDuration, EachElementIsWalkedOnceHoweverManyReadsItTakes) {
  constexpr int kRuns = 1000;
  Bytes body = kInfoElement;
  const Bytes longVoid = element(kVoid, Bytes(4100, 0));
  for (int r = 0; r < kRuns; ++r) {
    // A Void longer than a read, then 16 tiny ones.
    body.insert(body.end(), longVoid.begin(), longVoid.end());
    for (int i = 0; i < 16; ++i) body.insert(body.end(), {0xEC, 0x80});
  }
  const Bytes file = join({kEbmlHeader, liveElement(kSegment, body)});
  // EBML header, Segment, Info, TimecodeScale, then the runs.
  const std::uint64_t elements = 4 + kRuns * 17;
  const WindowedRun run = planInWindows(file, 5000, 4096, 4096);
  ASSERT_TRUE(run.output.has_value());
  EXPECT_TRUE(run.output == patchWebmDuration(file, 5000));
  EXPECT_GE(run.rounds, kRuns);
  EXPECT_LE(run.headersRead, elements + static_cast<std::uint64_t>(run.rounds) + 1);
}

}  // namespace
}  // namespace quillex
