// Feeds arbitrary sample buffers through the ink gesture and every path
// generator. Path text must never hold anything but path commands and
// numbers (no "nan", no "inf"), and nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quillex/brush.hpp"
#include "quillex/eraser.hpp"
#include "quillex/native_outline.hpp"
#include "quillex/perfect_freehand.hpp"
#include "quillex/stroke_path.hpp"
#include "quillex/stroke_sampling.hpp"

using namespace quillex;

namespace {

// A read cursor over the fuzz input that never fails: byte() returns 0 once the input is used up,
// and number() returns 0 without consuming anything when fewer than 8 bytes remain.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  // Copies 8 raw bytes straight into a double, so NaN, infinities, denormals and huge values all
  // reach the code under test.
  double number() {
    double value = 0;
    if (size >= sizeof value) {
      std::memcpy(&value, data, sizeof value);
      data += sizeof value;
      size -= sizeof value;
    }
    return value;
  }
};

// Aborts on any character outside digits, '.', '-', '+', 'e', space and the commands M, Q, L, A
// and Z, so text such as "nan" or "inf" becomes a fuzzer crash.
void checkText(const std::string& text) {
  for (char c : text) {
    const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == ' ' ||
                         c == 'M' || c == 'Q' || c == 'L' || c == 'A' || c == 'Z';
    if (!allowed) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in{data, size};
  StrokeView stroke;
  stroke.style = static_cast<StrokeStyle>(in.byte() % 5);
  stroke.brush = static_cast<BrushKind>(in.byte() % 6);
  stroke.brushVersion = in.byte() % 4;
  // Bits 0 to 4 set stroke fields, bits 5 and 6 set gesture options, and bit 7 chooses fountain or
  // pencil for the nib pass below.
  const std::uint8_t flags = in.byte();
  stroke.stabilizerOff = flags & 1;
  stroke.perfectFreehandEngine = flags & 2;
  stroke.pressureEnabled = flags & 4;
  stroke.engineVersion = (flags & 8) ? 2 : 1;
  stroke.stabilizationVersion = (flags & 16) ? 2 : 3;
  stroke.inkMode = static_cast<InkModeId>(in.byte() % 4);
  stroke.size = in.number();

  // The rest: raw samples of 8 numbers each, through the gesture.
  InkGestureOptions options;
  options.pressureEnabled = flags & 32;
  options.stabilizerEnabled = flags & 64;
  options.visualScale = in.number();
  InkGesture gesture(options);
  std::vector<RawSample> raws;
  // One sample needs 6 doubles plus 2 bytes, 50 bytes in all; a shorter tail is dropped.
  while (in.size >= 6 * sizeof(double) + 2) {
    RawSample r;
    r.x = in.number();
    r.y = in.number();
    r.pressure = in.number();
    r.tiltX = in.number();
    r.tiltY = in.number();
    r.time = in.number();
    r.pointerType = static_cast<PointerType>(in.byte() % 4);
    r.phase = static_cast<Phase>(in.byte() % 5);
    raws.push_back(r);
  }
  // The first sample begins the gesture, the last finishes it and the rest are added; with a
  // single sample the gesture only begins and is never finished.
  for (std::size_t i = 0; i < raws.size(); ++i) {
    if (i == 0)
      gesture.begin(raws[i], 100);
    else if (i + 1 == raws.size())
      gesture.finish(raws[i], 100);
    else
      gesture.add(raws[i], 100);
  }
  // Points straight from the bytes as well, so stored garbage is covered.
  std::vector<StrokeSample> points = gesture.points();
  // Raw samples are appended after the gesture's output, with time stored as velocity and no
  // filtering.
  for (const RawSample& r : raws) {
    StrokeSample s;
    s.x = r.x;
    s.y = r.y;
    s.pressure = r.pressure;
    s.tiltX = r.tiltX;
    s.tiltY = r.tiltY;
    s.velocity = r.time;
    s.pointerType = r.pointerType;
    points.push_back(s);
  }
  stroke.points = points;
  stroke.rawPoints = raws;

  // Each generator runs on the stroke both as complete and as still in progress.
  for (bool complete : {true, false}) {
    checkText(getStrokePathData(stroke, complete));
    checkText(getPerfectFreehandPathData(stroke, complete));
    checkText(getOutlinePathData(getStrokeOutline(stroke.points, faithfulStrokeOptions(stroke, complete))));
    StrokeView nib = stroke;
    nib.brush = (flags & 128) ? BrushKind::Fountain : BrushKind::Pencil;
    nib.brushVersion = 2;
    BrushPathBuilder builder;
    // The same builder is fed growing prefixes of 0, 3, 6 and more points, as live writing would
    // feed it.
    for (std::size_t n = 0; n <= points.size(); n += 3) {
      nib.points = std::span(points).first(n);
      checkText(getBrushPathData(nib, complete, builder));
    }
    checkText(buildBrushPath(points, nib));
  }
  const Bounds line = getStrokeCenterlineBounds(stroke.points);
  std::vector<Point> eraser;
  for (const RawSample& r : raws) eraser.push_back({r.x, r.y});
  // The results are discarded; only a crash or a hang counts as a failure.
  strokeIntersectsEraserPath(stroke, line, eraser, 16.8, getEraserPathBounds(eraser));
  // The circle test needs a first eraser sample, so it is skipped when there are no raw samples.
  if (!eraser.empty()) strokeIntersectsCircle(stroke, line, eraser[0].x, eraser[0].y, 16.8);
  return 0;
}
