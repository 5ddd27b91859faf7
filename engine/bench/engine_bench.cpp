// What the page pays per stroke for drawing and erasing, measured natively on
// the strokes that ui/bench/write-bench-fixtures.ts writes (the WebAssembly
// figures of ui/bench/engine.bench.ts are taken on the same records):
//   freehand_path/n       round-brush outline and path text of an n-sample stroke
//   native_outline_path/n the marker's outline and path text
//   nib_path_full/n       the whole nib path of a fountain stroke
//   nib_path_step/1000    one more sample of a fountain stroke being written,
//                         near the end of a 1,000-sample stroke
//   eraser_batch/2000     one frame of eraser samples against a full page
// The fixtures are read from $QUILLEX_FIXTURES, else from build/fixtures of
// the checkout this file was compiled from, else from ./build/fixtures.
// These print figures only; nothing here decides pass or fail.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "../tests/stroke_json.hpp"
#include "quillex/brush.hpp"
#include "quillex/eraser.hpp"
#include "quillex/native_outline.hpp"
#include "quillex/perfect_freehand.hpp"

namespace {

using quillex::testing::Json;
using quillex::testing::StrokeFixture;
namespace fs = std::filesystem;

constexpr int kLengths[] = {100, 1000, 10000};
// The incremental nib step is timed on samples 901..1000: late in a long
// stroke, where a rebuild-everything approach would hurt most.
constexpr std::size_t kStepStrokeLength = 1000;
constexpr std::size_t kStepFrom = 900;
// The default eraser: size 24, radius 0.7 × 24 page units.
constexpr double kEraserRadius = 16.8;
constexpr int kEraserSamples = 16;

fs::path fixtureDirectory() {
  if (const char* fromEnv = std::getenv("QUILLEX_FIXTURES"); fromEnv != nullptr && *fromEnv != '\0') return fromEnv;
  // This file lives in <repo>/engine/bench/, and CMake compiles it by its
  // absolute path, so the checkout's own fixtures are found from any
  // working directory.
  const fs::path source(__FILE__);
  if (source.is_absolute()) {
    const fs::path candidate = source.parent_path().parent_path().parent_path() / "build" / "fixtures";
    if (fs::exists(candidate)) return candidate;
  }
  return fs::path("build") / "fixtures";
}

Json readJson(const fs::path& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr,
                 "engine_bench: cannot read %s\n"
                 "Write the fixtures first: cd ui && npx vite-node bench/write-bench-fixtures.ts\n"
                 "(or point QUILLEX_FIXTURES at their directory)\n",
                 path.string().c_str());
    std::exit(2);
  }
  return Json::parse(in);
}

// All strokes the cases use; they stay alive for the whole run.
struct Fixtures {
  std::vector<std::unique_ptr<StrokeFixture>> round;     // by kLengths
  std::vector<std::unique_ptr<StrokeFixture>> fountain;  // by kLengths
  std::vector<std::unique_ptr<StrokeFixture>> page;
};

Fixtures& fixtures() {
  static Fixtures f;
  return f;
}

void loadFixtures(const fs::path& directory) {
  Fixtures& f = fixtures();
  {
    const Json strokes = readJson(directory / "strokes.json").at("strokes");
    for (int n : kLengths) {
      f.round.push_back(std::make_unique<StrokeFixture>(strokes.at("round-" + std::to_string(n))));
      f.fountain.push_back(std::make_unique<StrokeFixture>(strokes.at("fountain-" + std::to_string(n))));
    }
  }
  const Json page = readJson(directory / "page.json").at("strokes");
  for (const Json& record : page) f.page.push_back(std::make_unique<StrokeFixture>(record));
}

std::size_t lengthIndex(const benchmark::State& state) {
  for (std::size_t i = 0; i < std::size(kLengths); ++i)
    if (kLengths[i] == state.range(0)) return i;
  return 0;
}

void freehandPath(benchmark::State& state) {
  const quillex::StrokeView& stroke = fixtures().round[lengthIndex(state)]->view;
  for (auto _ : state) benchmark::DoNotOptimize(quillex::getPerfectFreehandPathData(stroke, true));
}

// The marker draws with the native outline; the round stroke's samples
// under the marker's style and brush give it the same input as the page's.
void nativeOutlinePath(benchmark::State& state) {
  quillex::StrokeView stroke = fixtures().round[lengthIndex(state)]->view;
  stroke.style = quillex::StrokeStyle::Marker;
  stroke.brush = quillex::BrushKind::Marker;
  for (auto _ : state) {
    const std::vector<quillex::Point> outline =
        quillex::getStrokeOutline(stroke.points, quillex::faithfulStrokeOptions(stroke, true));
    benchmark::DoNotOptimize(quillex::getOutlinePathData(outline));
  }
}

void nibPathFull(benchmark::State& state) {
  const quillex::StrokeView& stroke = fixtures().fountain[lengthIndex(state)]->view;
  for (auto _ : state) benchmark::DoNotOptimize(quillex::buildBrushPath(stroke.points, stroke));
}

// Each iteration consumes one more sample, as a frame of live writing does.
// Once the stroke is used up, the builder goes back to its state after
// kStepFrom samples, outside the timed region (once per 100 steps, so the
// pause itself hardly shows in the figure).
void nibPathStep(benchmark::State& state) {
  const quillex::StrokeView& stroke = fixtures().fountain[lengthIndex(state)]->view;
  const std::span<const quillex::StrokeSample> points = stroke.points.first(kStepStrokeLength);
  quillex::BrushPathBuilder start;
  start.append(points.first(kStepFrom), stroke);
  quillex::BrushPathBuilder builder = start;
  std::size_t next = kStepFrom + 1;
  for (auto _ : state) {
    if (next > points.size()) {
      state.PauseTiming();
      builder = start;
      next = kStepFrom + 1;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(builder.append(points.first(next), stroke));
    ++next;
  }
}

// A short horizontal sweep through the middle of the page: the eraser
// samples of one animation frame.
std::vector<quillex::Point> eraserSweep(const std::vector<quillex::Bounds>& centerlines) {
  quillex::Bounds page = centerlines.front();
  for (const quillex::Bounds& b : centerlines) {
    page.minX = std::min(page.minX, b.minX);
    page.minY = std::min(page.minY, b.minY);
    page.maxX = std::max(page.maxX, b.maxX);
    page.maxY = std::max(page.maxY, b.maxY);
  }
  const double cx = (page.minX + page.maxX) / 2;
  const double cy = (page.minY + page.maxY) / 2;
  std::vector<quillex::Point> samples;
  for (int i = 0; i < kEraserSamples; ++i) samples.push_back({cx - 60 + 8 * i, cy});
  return samples;
}

// The page caches every stroke's centre-line bounds, so they are computed
// before timing; the batch's own bounds are part of every frame's work.
void eraserBatch(benchmark::State& state) {
  const auto& page = fixtures().page;
  std::vector<quillex::Bounds> centerlines;
  for (const auto& stroke : page) centerlines.push_back(quillex::getStrokeCenterlineBounds(stroke->points));
  const std::vector<quillex::Point> samples = eraserSweep(centerlines);
  int hits = 0;
  for (auto _ : state) {
    const quillex::Bounds path = quillex::getEraserPathBounds(samples);
    hits = 0;
    for (std::size_t i = 0; i < page.size(); ++i)
      hits += quillex::strokeIntersectsEraserPath(page[i]->view, centerlines[i], samples, kEraserRadius, path);
    benchmark::DoNotOptimize(hits);
  }
  // How many strokes the sweep erases, to show the batch does real work.
  state.counters["hit"] = hits;
}

benchmark::internal::Benchmark* medians(benchmark::internal::Benchmark* b) {
  return b->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}

void registerCases() {
  for (int n : kLengths) {
    medians(benchmark::RegisterBenchmark("freehand_path", freehandPath)->Arg(n));
    medians(benchmark::RegisterBenchmark("native_outline_path", nativeOutlinePath)->Arg(n));
    medians(benchmark::RegisterBenchmark("nib_path_full", nibPathFull)->Arg(n));
  }
  medians(benchmark::RegisterBenchmark("nib_path_step", nibPathStep)->Arg(static_cast<int>(kStepStrokeLength)));
  medians(benchmark::RegisterBenchmark("eraser_batch", eraserBatch)->Arg(static_cast<int>(fixtures().page.size())));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const fs::path directory = fixtureDirectory();
  loadFixtures(directory);
  std::fprintf(stderr, "engine_bench: fixtures from %s\n", directory.string().c_str());
  registerCases();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
