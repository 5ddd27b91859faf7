// The C functions the page calls: exactly the ones it uses. Each reads its
// arguments from the input buffer (see abi_io.hpp for the layout) or from
// plain numbers and answers one int32:
//   - a length: the call's result lies at qx_output() (doubles or UTF-8
//     bytes, as each call says), valid until the next call;
//   - for the two questions (stroke kind, eraser hit), the answer itself;
//   - a handle, from the calls that make one;
//   - a negative error code, from the one call that can refuse (a gesture
//     step out of order).
// No call keeps a record; gestures, nib paths in progress and WebM duration
// plans live behind handles the page frees.
#include <cstdint>
#include <deque>
#include <vector>

#include "abi_io.hpp"
#include "quillex/brush.hpp"
#include "quillex/eraser.hpp"
#include "quillex/ink_mode.hpp"
#include "quillex/path_text.hpp"
#include "quillex/stroke_path.hpp"
#include "quillex/stroke_sampling.hpp"
#include "quillex/webm_duration.hpp"

#define QX_EXPORT(name) extern "C" __attribute__((export_name(#name)))

using namespace quillex;
using abi::answerDoubles;
using abi::answerText;
using abi::freshDoubles;
using abi::Reader;

namespace {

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
QX_EXPORT(qx_output) const void* qxOutput() { return abi::resultAddress(); }

// ---- tables -------------------------------------------------------------------

// Brush keys with their profiles and ink modes with their numbers, as JSON
// text, so that a test can hold the page's copy of these tables against them.
QX_EXPORT(qx_tables_json) std::int32_t qxTablesJson() {
  std::string json = "{\"brushes\":[";
  for (const BrushInfo& b : brushes()) {
    const BrushProfile p = getBrushProfile(b.kind);
    if (json.back() != '[') json += ',';
    json += "{\"key\":\"" + std::string(b.key) + "\",\"profile\":[";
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
    json += "{\"name\":\"" + std::string(m.name) +
            "\",\"stabilizerEnabled\":" + (m.stabilizerEnabled ? "true" : "false") + ",\"values\":[";
    for (double v : {m.baseFrequency, m.speedFrequency, m.jitterDistance, m.maxLag, c.streamline, c.smoothing}) {
      if (json.back() != '[') json += ',';
      appendNumber(json, v);
    }
    json += "]}";
  }
  json += "]}";
  return answerText(std::move(json));
}

// Doubles: x y radius alpha per grain.
QX_EXPORT(qx_graphite_grain) std::int32_t qxGraphiteGrain() {
  auto& out = freshDoubles();
  for (const GraphiteGrainDot& g : graphiteGrain()) out.insert(out.end(), {g.x, g.y, g.radius, g.alpha});
  return answerDoubles();
}

// ---- gestures -----------------------------------------------------------------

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

// Input: one raw sample. step: 0 begin, 1 add, 2 finish. Doubles: the
// samples appended from index `known` on. A step out of order changes
// nothing and answers -1 (already begun) or -2 (not active).
QX_EXPORT(qx_gesture_step) std::int32_t qxGestureStep(std::uint32_t h, int step, double now, std::uint32_t known) {
  Reader in;
  const RawSample raw = in.rawSample();
  InkGesture& gesture = *fromHandle<InkGesture>(h);
  const GestureError error = step == 0   ? gesture.begin(raw, now)
                             : step == 1 ? gesture.add(raw, now)
                                         : gesture.finish(raw, now);
  if (error != GestureError::None) return -static_cast<std::int32_t>(error);
  auto& out = freshDoubles();
  for (std::size_t i = known; i < gesture.points().size(); ++i) abi::writeSample(out, gesture.points()[i]);
  return answerDoubles();
}

// ---- whole strokes ------------------------------------------------------------

// Input: stroke header. Answers the engine code plus flags: 16 has a brush
// nib, 32 textured.
QX_EXPORT(qx_stroke_kind) std::int32_t qxStrokeKind() {
  Reader in;
  const StrokeView stroke = readStroke(in).view;
  return static_cast<std::int32_t>(chooseStrokeEngine(stroke)) | (hasBrushNib(stroke) ? 16 : 0) |
         (isTexturedBrush(stroke) ? 32 : 0);
}

// Input: stroke. Text: its path. Nib strokes in progress go through
// qx_nib_* instead, which only reads the samples added since the last call.
QX_EXPORT(qx_stroke_path) std::int32_t qxStrokePath(int complete) {
  Reader in;
  return answerText(getStrokePathData(readStroke(in).view, complete != 0));
}

// ---- nib paths in progress ------------------------------------------------------

namespace {
struct NibPath {
  std::vector<StrokeSample> points;
  BrushPathBuilder builder;
};
}  // namespace

QX_EXPORT(qx_nib_new) std::uint32_t qxNibNew() { return handleOf(new NibPath); }
QX_EXPORT(qx_nib_free) void qxNibFree(std::uint32_t h) { delete fromHandle<NibPath>(h); }

// Input: stroke whose points are the ones added since the last call.
// Text: what those points add to the path.
QX_EXPORT(qx_nib_append) std::int32_t qxNibAppend(std::uint32_t h) {
  Reader in;
  const Stroke stroke = readStroke(in);
  NibPath& nib = *fromHandle<NibPath>(h);
  nib.points.insert(nib.points.end(), stroke.points.begin(), stroke.points.end());
  return answerText(std::string(nib.builder.append(nib.points, stroke.view)));
}

// ---- eraser -------------------------------------------------------------------

// Input: stroke. Doubles: bounds of its finite points.
QX_EXPORT(qx_centerline_bounds) std::int32_t qxCenterlineBounds() {
  Reader in;
  abi::writeBounds(freshDoubles(), getStrokeCenterlineBounds(readStroke(in).view.points));
  return answerDoubles();
}

// Input: point list. Doubles: its bounds.
QX_EXPORT(qx_eraser_path_bounds) std::int32_t qxEraserPathBounds() {
  Reader in;
  abi::writeBounds(freshDoubles(), getEraserPathBounds(in.points()));
  return answerDoubles();
}

// Input: stroke, centre-line bounds, path bounds, point list. Answers 1 for
// a hit, else 0.
QX_EXPORT(qx_intersects_path) std::int32_t qxIntersectsPath(double radius) {
  Reader in;
  const Stroke stroke = readStroke(in);
  const Bounds centerline = in.bounds();
  const Bounds path = in.bounds();
  return strokeIntersectsEraserPath(stroke.view, centerline, in.points(), radius, path) ? 1 : 0;
}

// ---- WebM duration ----------------------------------------------------------------

namespace {
// Offsets and sizes cross as doubles: whole numbers up to 2^53, else `fallback`.
std::uint64_t fileOffset(double value, std::uint64_t fallback) {
  return value >= 0 && value <= 9007199254740992.0 ? static_cast<std::uint64_t>(value) : fallback;
}

struct WebmPlanner {
  WebmPlanner(std::uint64_t fileSize, double durationMs) : fileSize(fileSize), planner(fileSize, durationMs) {}

  const std::uint64_t fileSize;
  // The windows' bytes stay put while more are added.
  std::deque<std::vector<std::uint8_t>> windows;
  WebmDurationPlanner planner;
};
}  // namespace

QX_EXPORT(qx_webm_new) std::uint32_t qxWebmNew(double fileSize, double durationMs) {
  return handleOf(new WebmPlanner(fileOffset(fileSize, 0), durationMs));
}
QX_EXPORT(qx_webm_free) void qxWebmFree(std::uint32_t h) { delete fromHandle<WebmPlanner>(h); }

// Makes room for `length` bytes of the file from `offset` and answers where
// the page is to copy them.
QX_EXPORT(qx_webm_window) std::uint8_t* qxWebmWindow(std::uint32_t h, double offset, std::uint32_t length) {
  WebmPlanner& planner = *fromHandle<WebmPlanner>(h);
  std::vector<std::uint8_t>& bytes = planner.windows.emplace_back(length);
  planner.planner.addWindow({fileOffset(offset, planner.fileSize), bytes});
  return bytes.data();
}

// Goes on planning with the windows given so far. Doubles: 0 when the file
// stays as it is; 1 offset length: read those bytes and ask again; 2 then the
// address of the new bytes, then source (0 new bytes, 1 the file) offset
// length per piece. The new bytes stay until the handle is freed.
QX_EXPORT(qx_webm_plan) std::int32_t qxWebmPlan(std::uint32_t h) {
  const WebmPlan& plan = fromHandle<WebmPlanner>(h)->planner.plan();
  auto& out = freshDoubles();
  out.push_back(static_cast<double>(plan.status));
  if (plan.status == WebmPlan::Status::NeedBytes) {
    out.insert(out.end(), {static_cast<double>(plan.needOffset), static_cast<double>(plan.needLength)});
  } else if (plan.status == WebmPlan::Status::Ready) {
    out.push_back(static_cast<double>(reinterpret_cast<std::uintptr_t>(plan.fresh.data())));
    for (const WebmPiece& p : plan.pieces)
      out.insert(out.end(), {p.source == WebmPiece::Source::Fresh ? 0.0 : 1.0, static_cast<double>(p.offset),
                             static_cast<double>(p.length)});
  }
  return answerDoubles();
}
