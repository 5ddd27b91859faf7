// What planning a WebM duration patch costs, natively:
//   webm_plan_live/1024          a live recording of 2 GB of which the page has
//                                read the first MiB (KiB in the argument):
//                                one plan, then the patch is ready
//   webm_plan_known_clusters/n   one plan over a file of n clusters of known
//                                size with every header read
//   webm_plan_tiny_run/m         a crafted file of m MiB of 2-byte elements,
//                                read as the page reads (the first MiB, then
//                                4 KiB at a time): ends at the element cap
//   webm_plan_spread_runs/n      n runs of 16 tiny elements, each behind a
//                                Void longer than a read: n reads, each
//                                walking only the elements it brought
// Figures only; nothing here decides pass or fail.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "quillex/webm_duration.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kTwoGigabytes = std::uint64_t{2} << 30;

// A header with an 8-byte size, as muxers that fill sizes in later write them.
void header(Bytes& out, std::uint32_t id, std::uint64_t size) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(id >> shift));
  out.push_back(0x01);
  for (int shift = 48; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(size >> shift));
}

// EBML header, Segment of unknown size, Info, Tracks: what a browser writes first.
Bytes recordingStart() {
  Bytes out{0x1A, 0x45, 0xDF, 0xA3, 0x84, 0x42, 0x82, 0x81, 0x77,                    // EBML
            0x18, 0x53, 0x80, 0x67, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // Segment
            0x15, 0x49, 0xA9, 0x66, 0x90, 0x2A, 0xD7, 0xB1, 0x83, 0x0F, 0x42, 0x40,  // Info, TimecodeScale
            0x4D, 0x80, 0x86, 'C',  'h',  'r',  'o',  'm',  'e'};                    // MuxingApp
  header(out, 0x1654AE6B, 200);
  out.resize(out.size() + 200, 0xAE);
  return out;
}

void planLive(benchmark::State& state) {
  // A cluster of unknown size, as in the Segment: the frames follow.
  Bytes head = recordingStart();
  header(head, 0x1F43B675, 0xFFFFFFFFFFFFFF);
  head.resize(static_cast<std::size_t>(state.range(0)) << 10, 0x5A);
  const std::vector<quillex::WebmWindow> windows{{0, head}};
  for (auto _ : state) {
    const quillex::WebmPlan plan = quillex::planWebmDurationPatch(windows, kTwoGigabytes, 5000);
    if (plan.status != quillex::WebmPlan::Status::Ready) state.SkipWithError("no plan");
    benchmark::DoNotOptimize(plan.pieces.data());
  }
}

void planKnownClusters(benchmark::State& state) {
  const auto clusters = static_cast<std::uint64_t>(state.range(0));
  const std::uint64_t clusterSize = kTwoGigabytes / clusters;
  const Bytes start = recordingStart();
  std::vector<Bytes> headers;
  std::vector<quillex::WebmWindow> windows{{0, start}};
  std::uint64_t at = start.size();
  for (std::uint64_t i = 0; i < clusters; ++i) {
    header(headers.emplace_back(), 0x1F43B675, clusterSize - 12);
    at += clusterSize;
  }
  at = start.size();
  for (const Bytes& h : headers) {
    windows.push_back({at, h});
    at += clusterSize;
  }
  for (auto _ : state) {
    const quillex::WebmPlan plan = quillex::planWebmDurationPatch(windows, at, 5000);
    if (plan.status != quillex::WebmPlan::Status::Ready) state.SkipWithError("no plan");
    benchmark::DoNotOptimize(plan.pieces.data());
  }
}

// The page's reads: the first MiB, then what the planner asks for with 4 KiB
// at least, 4096 reads at most (ui/src/output/webm-duration.ts).
quillex::WebmPlan::Status planAsThePageReads(const Bytes& file, benchmark::State& state) {
  quillex::WebmDurationPlanner planner(file.size(), 5000);
  std::deque<Bytes> read;
  std::uint64_t offset = 0;
  std::uint64_t length = std::min<std::uint64_t>(file.size(), 1 << 20);
  for (int reads = 0; reads < 4096; ++reads) {
    planner.addWindow({offset, read.emplace_back(file.begin() + offset, file.begin() + offset + length)});
    const quillex::WebmPlan& plan = planner.plan();
    if (plan.status != quillex::WebmPlan::Status::NeedBytes) {
      state.counters["reads"] = reads + 1;
      state.counters["headers"] = static_cast<double>(planner.headersRead());
      return plan.status;
    }
    offset = plan.needOffset;
    length = std::min<std::uint64_t>(std::max<std::uint64_t>(plan.needLength, 4096), file.size() - offset);
  }
  return quillex::WebmPlan::Status::NeedBytes;
}

void planTinyRun(benchmark::State& state) {
  Bytes file = recordingStart();
  while (file.size() < static_cast<std::size_t>(state.range(0)) << 20) file.insert(file.end(), {0xEC, 0x80});
  for (auto _ : state) {
    if (planAsThePageReads(file, state) != quillex::WebmPlan::Status::Unchanged) state.SkipWithError("patched");
  }
}

void planSpreadRuns(benchmark::State& state) {
  Bytes file = recordingStart();
  for (std::int64_t r = 0; r < state.range(0); ++r) {
    file.insert(file.end(), {0xEC, 0x50, 0x04});  // a Void of 4100 bytes
    file.resize(file.size() + 4100, 0);
    for (int i = 0; i < 16; ++i) file.insert(file.end(), {0xEC, 0x80});
  }
  for (auto _ : state) {
    if (planAsThePageReads(file, state) != quillex::WebmPlan::Status::Ready) state.SkipWithError("no plan");
  }
}

BENCHMARK(planLive)->Name("webm_plan_live")->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(planKnownClusters)
    ->Name("webm_plan_known_clusters")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(planTinyRun)->Name("webm_plan_tiny_run")->Arg(2)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(planSpreadRuns)->Name("webm_plan_spread_runs")->Arg(1000)->Arg(3500)->Unit(benchmark::kMillisecond);

}  // namespace
