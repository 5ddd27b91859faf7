// The C functions the page calls. Each reads its arguments from the input
// buffer (see abi_io.hpp for the layout) or from plain numbers, and answers
// through the output buffers. No call keeps a record; gestures, stabilisers
// and nib paths in progress live behind handles the page frees.
#include <cstdint>

#include "abi_io.hpp"
#include "quillex/brush.hpp"
#include "quillex/eraser.hpp"
#include "quillex/ink_mode.hpp"
#include "quillex/native_outline.hpp"
#include "quillex/path_text.hpp"
#include "quillex/perfect_freehand.hpp"
#include "quillex/stroke_path.hpp"
#include "quillex/stroke_sampling.hpp"

#define QX_EXPORT(name) extern "C" __attribute__((export_name(#name)))

using namespace quillex;
using abi::outputDoubles;
using abi::outputText;
using abi::Reader;

namespace {

std::uint32_t textResult(std::string text) {
  outputText() = std::move(text);
  return static_cast<std::uint32_t>(outputText().size());
}

std::vector<double>& freshDoubles() {
  outputDoubles().clear();
  return outputDoubles();
}

std::uint32_t doublesCount() { return static_cast<std::uint32_t>(outputDoubles().size()); }

template <typename T>
std::uint32_t handleOf(T* object) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object));
}

template <typename T>
T* fromHandle(std::uint32_t handle) {
  return reinterpret_cast<T*>(static_cast<std::uintptr_t>(handle));
}

struct Stroke {
  std::vector<StrokeSample> points;
  std::vector<RawSample> raws;
  StrokeView view;
};

Stroke readStroke(Reader& in) {
  Stroke s;
  s.view = in.stroke(s.points, s.raws);
  return s;
}

}  // namespace

// ---- buffers ----------------------------------------------------------------

QX_EXPORT(qx_input) double* qxInput(std::uint32_t count) {
  abi::inputBuffer().assign(count, kNaN);
  return abi::inputBuffer().data();
}
QX_EXPORT(qx_text_ptr) const char* qxTextPtr() { return outputText().data(); }
QX_EXPORT(qx_doubles_ptr) const double* qxDoublesPtr() { return outputDoubles().data(); }
QX_EXPORT(qx_text_length) std::uint32_t qxTextLength() { return static_cast<std::uint32_t>(outputText().size()); }
QX_EXPORT(qx_doubles_count) std::uint32_t qxDoublesCount() { return doublesCount(); }

// ---- tables -------------------------------------------------------------------

// Brushes, profiles and ink modes as JSON, so the page shares one table.
QX_EXPORT(qx_tables_json) std::uint32_t qxTablesJson() {
  std::string json = "{\"brushes\":[";
  for (const BrushInfo& b : brushes()) {
    const BrushProfile p = getBrushProfile(b.kind);
    if (json.back() != '[') json += ',';
    json += "{\"key\":\"" + std::string(b.key) + "\",\"label\":\"" + std::string(b.label) + "\",\"description\":\"" +
            std::string(b.description) + "\",\"profile\":[";
    appendNumber(json, p.nativeSizeMultiplier);
    json += ',';
    appendNumber(json, p.perfectFreehandSizeMultiplier);
    json += ',';
    appendNumber(json, p.perfectFreehandThinning);
    json += "]}";
  }
  json += "],\"modes\":[";
  for (const InkMode& m : inkModes()) {
    const ModeConfig c = getModeConfig(m.id);
    if (json.back() != '[') json += ',';
    json += "{\"name\":\"" + std::string(m.name) + "\",\"label\":\"" + std::string(m.label) +
            "\",\"stabilizerEnabled\":" + (m.stabilizerEnabled ? "true" : "false") + ",\"values\":[";
    for (double v : {m.baseFrequency, m.speedFrequency, m.jitterDistance, m.maxLag, c.streamline, c.smoothing}) {
      if (json.back() != '[') json += ',';
      appendNumber(json, v);
    }
    json += "]}";
  }
  json += "]}";
  return textResult(std::move(json));
}

QX_EXPORT(qx_graphite_grain) std::uint32_t qxGraphiteGrain() {
  auto& out = freshDoubles();
  for (const GraphiteGrainDot& g : graphiteGrain()) out.insert(out.end(), {g.x, g.y, g.radius, g.alpha});
  return doublesCount();
}

// ---- sampling -----------------------------------------------------------------

// Input: raw sample, flag "has previous", previous stroke sample.
QX_EXPORT(qx_normalize_sample) std::uint32_t qxNormalizeSample(int pressure, int release, double now) {
  Reader in;
  const RawSample raw = in.rawSample();
  const bool hasPrevious = in.flag();
  const StrokeSample previous = in.strokeSample();
  abi::writeSample(freshDoubles(),
                   normalizeSample(raw, hasPrevious ? &previous : nullptr, {pressure != 0, release != 0}, now));
  return doublesCount();
}

// Input: flag "has last point", last point, new sample.
QX_EXPORT(qx_interpolate) std::uint32_t qxInterpolate(double largestStep) {
  Reader in;
  const bool hasLast = in.flag();
  const StrokeSample last = in.strokeSample();
  const StrokeSample sample = in.strokeSample();
  std::vector<StrokeSample> points;
  if (hasLast) points.push_back(last);
  auto& out = freshDoubles();
  for (const StrokeSample& s : addInterpolatedSamples(points, sample, largestStep)) abi::writeSample(out, s);
  return doublesCount();
}

QX_EXPORT(qx_stabilizer_new)
std::uint32_t qxStabilizerNew(int enabled, double scale, double base, double speed, double jitter, double maxLag) {
  return handleOf(new StrokeStabilizer({enabled != 0, scale, base, speed, jitter, maxLag}));
}
QX_EXPORT(qx_stabilizer_free) void qxStabilizerFree(std::uint32_t h) { delete fromHandle<StrokeStabilizer>(h); }
// Input: one stroke sample.
QX_EXPORT(qx_stabilizer_sample) std::uint32_t qxStabilizerSample(std::uint32_t h, int finish) {
  Reader in;
  const StrokeSample s = in.strokeSample();
  StrokeStabilizer& stabilizer = *fromHandle<StrokeStabilizer>(h);
  abi::writeSample(freshDoubles(), finish ? stabilizer.finish(s) : stabilizer.sample(s));
  return doublesCount();
}

QX_EXPORT(qx_gesture_new)
std::uint32_t qxGestureNew(int pressureEnabled, int stabilizerEnabled, double visualScale, double interpolation,
                           double base, double speed, double jitter, double maxLag) {
  InkGestureOptions options;
  options.pressureEnabled = pressureEnabled != 0;
  options.stabilizerEnabled = stabilizerEnabled != 0;
  options.visualScale = visualScale;
  options.interpolationDistance = interpolation;
  options.stabilizer = {true, visualScale, base, speed, jitter, maxLag};
  return handleOf(new InkGesture(options));
}
QX_EXPORT(qx_gesture_free) void qxGestureFree(std::uint32_t h) { delete fromHandle<InkGesture>(h); }

// Input: one raw sample. step: 0 begin, 1 add, 2 finish. Answers the error
// code (0 none, 1 already begun, 2 not active); the points appended from
// index `known` on are in the output doubles.
QX_EXPORT(qx_gesture_step) int qxGestureStep(std::uint32_t h, int step, double now, std::uint32_t known) {
  Reader in;
  const RawSample raw = in.rawSample();
  InkGesture& gesture = *fromHandle<InkGesture>(h);
  const GestureError error = step == 0   ? gesture.begin(raw, now)
                             : step == 1 ? gesture.add(raw, now)
                                         : gesture.finish(raw, now);
  auto& out = freshDoubles();
  for (std::size_t i = known; i < gesture.points().size(); ++i) abi::writeSample(out, gesture.points()[i]);
  return static_cast<int>(error);
}

// ---- native outline -----------------------------------------------------------

// Input: stroke.
QX_EXPORT(qx_faithful_options) std::uint32_t qxFaithfulOptions(int complete) {
  Reader in;
  const Stroke stroke = readStroke(in);
  abi::writeOutlineOptions(freshDoubles(), faithfulStrokeOptions(stroke.view, complete != 0));
  return doublesCount();
}

// Input: sample count, samples.
QX_EXPORT(qx_streamline) std::uint32_t qxStreamline(double amount) {
  Reader in;
  std::vector<StrokeSample> samples(in.count(abi::kSampleDoubles));
  for (StrokeSample& s : samples) s = in.strokeSample();
  auto& out = freshDoubles();
  for (const StrokeSample& s : streamline(samples, amount)) abi::writeSample(out, s);
  return doublesCount();
}

// Input: outline options, sample.
QX_EXPORT(qx_pressure_radius) double qxPressureRadius() {
  Reader in;
  const NativeOutlineOptions options = in.outlineOptions();
  return pressureRadius(in.strokeSample(), options);
}

// Input: outline options.
QX_EXPORT(qx_taper_factor) double qxTaperFactor(double index, double count) {
  Reader in;
  if (!(index >= 0) || !(count >= 0)) return 1;
  return taperFactor(static_cast<std::size_t>(index), static_cast<std::size_t>(count), in.outlineOptions());
}

// Input: outline options, sample count, samples. Output: x y pairs.
QX_EXPORT(qx_stroke_outline) std::uint32_t qxStrokeOutline() {
  Reader in;
  const NativeOutlineOptions options = in.outlineOptions();
  std::vector<StrokeSample> samples(in.count(abi::kSampleDoubles));
  for (StrokeSample& s : samples) s = in.strokeSample();
  abi::writePoints(freshDoubles(), getStrokeOutline(samples, options));
  return doublesCount();
}

// Input: point list.
QX_EXPORT(qx_outline_path) std::uint32_t qxOutlinePath() {
  Reader in;
  return textResult(getOutlinePathData(in.points()));
}

// ---- whole strokes ------------------------------------------------------------

// Input: stroke header. Answers the engine code plus flags: 16 perfect-
// freehand, 32 has a brush nib, 64 textured.
QX_EXPORT(qx_stroke_kind) int qxStrokeKind() {
  Reader in;
  const StrokeView stroke = readStroke(in).view;
  return static_cast<int>(chooseStrokeEngine(stroke)) | (isPerfectFreehandStroke(stroke) ? 16 : 0) |
         (hasBrushNib(stroke) ? 32 : 0) | (isTexturedBrush(stroke) ? 64 : 0);
}

// Input: stroke. Nib strokes in progress should go through qx_nib_* instead.
QX_EXPORT(qx_stroke_path) std::uint32_t qxStrokePath(int complete) {
  Reader in;
  return textResult(getStrokePathData(readStroke(in).view, complete != 0));
}

// ---- brush nibs ---------------------------------------------------------------

// Input: stroke (its points are ignored), sample.
QX_EXPORT(qx_brush_nib) std::uint32_t qxBrushNib() {
  Reader in;
  const Stroke stroke = readStroke(in);
  const Nib nib = getBrushNib(in.strokeSample(), stroke.view);
  freshDoubles() = {nib.rx, nib.ry, nib.angle};
  return doublesCount();
}

QX_EXPORT(qx_support) std::uint32_t qxSupport(double rx, double ry, double angle, double dx, double dy) {
  const Point p = support({rx, ry, angle}, dx, dy);
  freshDoubles() = {p.x, p.y};
  return doublesCount();
}

// Input: stroke. Output: the terminal sample, or nothing.
QX_EXPORT(qx_fountain_terminal) std::uint32_t qxFountainTerminal() {
  Reader in;
  const Stroke stroke = readStroke(in);
  auto& out = freshDoubles();
  if (const auto terminal = getFountainTerminal(stroke.view.points, stroke.view)) abi::writeSample(out, *terminal);
  return doublesCount();
}

// Input: stroke.
QX_EXPORT(qx_build_brush_path) std::uint32_t qxBuildBrushPath() {
  Reader in;
  const Stroke stroke = readStroke(in);
  return textResult(buildBrushPath(stroke.view.points, stroke.view));
}

// A complete fountain stroke with a terminal is drawn whole; answers 1 and
// the path then, else 0 (the page goes through its incremental path).
QX_EXPORT(qx_brush_path_whole) int qxBrushPathWhole() {
  Reader in;
  const Stroke stroke = readStroke(in);
  if (!hasBrushNib(stroke.view) || stroke.view.points.empty()) return 0;
  const auto terminal = getFountainTerminal(stroke.view.points, stroke.view);
  if (!terminal) return 0;
  std::vector<StrokeSample> points(stroke.view.points.begin(), stroke.view.points.end());
  points.push_back(*terminal);
  textResult(buildBrushPath(points, stroke.view));
  return 1;
}

namespace {
struct NibPath {
  std::vector<StrokeSample> points;
  BrushPathBuilder builder;
};
}  // namespace

QX_EXPORT(qx_nib_new) std::uint32_t qxNibNew() { return handleOf(new NibPath); }
QX_EXPORT(qx_nib_free) void qxNibFree(std::uint32_t h) { delete fromHandle<NibPath>(h); }

// Input: stroke whose points are the ones added since the last call.
// Answers the length of the appended text.
QX_EXPORT(qx_nib_append) std::uint32_t qxNibAppend(std::uint32_t h) {
  Reader in;
  const Stroke stroke = readStroke(in);
  NibPath& nib = *fromHandle<NibPath>(h);
  nib.points.insert(nib.points.end(), stroke.points.begin(), stroke.points.end());
  return textResult(std::string(nib.builder.append(nib.points, stroke.view)));
}

// ---- perfect-freehand -----------------------------------------------------------

// Input: stroke. Output: x y pressure pointerType per point.
QX_EXPORT(qx_pf_prepare) std::uint32_t qxPfPrepare() {
  Reader in;
  const Stroke stroke = readStroke(in);
  auto& out = freshDoubles();
  for (const FreehandInputPoint& p : preparePerfectFreehandInput(stroke.view))
    out.insert(out.end(), {p.x, p.y, p.pressure, static_cast<double>(p.pointerType)});
  return doublesCount();
}

// Input: stroke whose points are the prepared input (x y pressure pointerType).
QX_EXPORT(qx_pf_simulate) int qxPfSimulate() {
  Reader in;
  const Stroke stroke = readStroke(in);
  std::vector<FreehandInputPoint> input;
  for (const StrokeSample& s : stroke.points) input.push_back({s.x, s.y, s.pressure, s.pointerType});
  return shouldSimulatePressure(stroke.view, input) ? 1 : 0;
}

// Input: stroke.
QX_EXPORT(qx_pf_config) std::uint32_t qxPfConfig(int complete, int pressureEnabled, int simulate) {
  Reader in;
  const Stroke stroke = readStroke(in);
  const PerfectFreehandConfig c =
      getPerfectFreehandConfig(stroke.view, complete != 0, pressureEnabled != 0, simulate != 0);
  freshDoubles() = {c.size, c.thinning, c.smoothing, c.streamline, c.simulatePressure ? 1.0 : 0.0, c.last ? 1.0 : 0.0};
  return doublesCount();
}

QX_EXPORT(qx_pf_outline) std::uint32_t qxPfOutline(int complete) {
  Reader in;
  abi::writePoints(freshDoubles(), getPerfectFreehandOutline(readStroke(in).view, complete != 0));
  return doublesCount();
}

// ---- eraser -------------------------------------------------------------------

// Input: stroke.
QX_EXPORT(qx_centerline_bounds) std::uint32_t qxCenterlineBounds() {
  Reader in;
  const Bounds b = getStrokeCenterlineBounds(readStroke(in).view.points);
  freshDoubles() = {b.minX, b.minY, b.maxX, b.maxY};
  return doublesCount();
}

// Input: point list.
QX_EXPORT(qx_eraser_path_bounds) std::uint32_t qxEraserPathBounds() {
  Reader in;
  const Bounds b = getEraserPathBounds(in.points());
  freshDoubles() = {b.minX, b.minY, b.maxX, b.maxY};
  return doublesCount();
}

// Input: stroke, centre-line bounds, path bounds, point list.
QX_EXPORT(qx_intersects_path) int qxIntersectsPath(double radius) {
  Reader in;
  const Stroke stroke = readStroke(in);
  const Bounds centerline = in.bounds();
  const Bounds path = in.bounds();
  return strokeIntersectsEraserPath(stroke.view, centerline, in.points(), radius, path) ? 1 : 0;
}

// Input: stroke, centre-line bounds.
QX_EXPORT(qx_intersects_circle) int qxIntersectsCircle(double x, double y, double radius) {
  Reader in;
  const Stroke stroke = readStroke(in);
  return strokeIntersectsCircle(stroke.view, in.bounds(), x, y, radius) ? 1 : 0;
}
