/*
 * Keeps the shared input buffer and one result slot, and turns the page's doubles into samples,
 * strokes, point lists and bounds. A call builds a Reader over the input buffer and reads fields
 * front to back in layout order. It then fills freshDoubles or hands a string to answerText;
 * either answer points the result address at that store and returns its length. A read past the
 * end yields NaN, and counts are capped by what is left, so short input stays inside the buffer.
 */
#include "abi_io.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillex::abi {

std::vector<double>& inputBuffer() {
  static std::vector<double> buffer;
  return buffer;
}

namespace {
std::vector<double> resultDoubles;
std::string resultText;
const void* result = nullptr;
}  // namespace

std::vector<double>& freshDoubles() {
  resultDoubles.clear();
  return resultDoubles;
}

std::int32_t answerDoubles() {
  result = resultDoubles.data();
  return static_cast<std::int32_t>(resultDoubles.size());
}

std::int32_t answerText(std::string text) {
  resultText = std::move(text);
  result = resultText.data();
  return static_cast<std::int32_t>(resultText.size());
}

const void* resultAddress() { return result; }

double Reader::number() { return at_ < data_.size() ? data_[at_++] : kNaN; }

std::size_t Reader::count(std::size_t doublesEach) {
  const double n = number();
  // Counts beyond what the buffer holds are the page's fault; never read past it.
  if (!(n > 0)) return 0;
  // Whole items still left: 25 doubles left with 10 each gives 2, so a count of 7 is cut to 2.
  const double left = static_cast<double>((data_.size() - at_) / doublesEach);
  return static_cast<std::size_t>(std::min(std::floor(n), left));
}

namespace {
template <typename Enum>
Enum code(double value, Enum fallback, int last) {
  // NaN and out-of-range codes fall back; a fraction such as 2.7 truncates to code 2.
  if (!(value >= 0 && value <= last)) return fallback;
  return static_cast<Enum>(static_cast<int>(value));
}
}  // namespace

StrokeSample Reader::strokeSample() {
  StrokeSample s;
  s.x = number();
  s.y = number();
  s.time = number();
  s.pressure = number();
  s.tiltX = number();
  s.tiltY = number();
  s.velocity = number();
  s.pointerType = code(number(), PointerType::Mouse, 3);
  number();  // stroke samples carry no phase
  s.nibScale = number();
  return s;
}

RawSample Reader::rawSample() {
  RawSample r;
  r.x = number();
  r.y = number();
  r.time = number();
  r.pressure = number();
  r.tiltX = number();
  r.tiltY = number();
  number();  // raw samples carry no velocity
  r.pointerType = code(number(), PointerType::Mouse, 3);
  r.phase = code(number(), Phase::None, 4);
  // The nibScale slot is consumed and dropped so each raw sample still takes kSampleDoubles.
  number();
  return r;
}

StrokeView Reader::stroke(std::vector<StrokeSample>& points, std::vector<RawSample>& raws) {
  const std::size_t nPoints = count(kSampleDoubles);
  // nRaw was capped before the points were read, so it is capped again below against what the
  // points left.
  const std::size_t nRaw = count(kSampleDoubles);
  StrokeView view;
  view.size = number();
  view.style = code(number(), StrokeStyle::None, 4);
  view.brush = code(number(), BrushKind::None, 5);
  view.brushVersion = number();
  view.stabilizerOff = flag();
  view.perfectFreehandEngine = flag();
  view.engineVersion = number();
  view.stabilizationVersion = number();
  view.inkMode = code(number(), InkModeId::Unknown, 3);
  view.pressureEnabled = flag();
  points.resize(nPoints);
  for (StrokeSample& s : points) s = strokeSample();
  raws.resize(std::min(nRaw, (data_.size() - at_) / kSampleDoubles));
  for (RawSample& r : raws) r = rawSample();
  view.points = points;
  view.rawPoints = raws;
  return view;
}

std::vector<Point> Reader::points() {
  std::vector<Point> out(count(2));
  for (Point& p : out) {
    p.x = number();
    p.y = number();
  }
  return out;
}

Bounds Reader::bounds() {
  Bounds b;
  b.minX = number();
  b.minY = number();
  b.maxX = number();
  b.maxY = number();
  return b;
}

void writeSample(std::vector<double>& out, const StrokeSample& s) {
  // The phase slot is written as 0 to keep the ten-double layout.
  out.insert(out.end(), {s.x, s.y, s.time, s.pressure, s.tiltX, s.tiltY, s.velocity, static_cast<double>(s.pointerType),
                         0.0, s.nibScale});
}

void writeBounds(std::vector<double>& out, const Bounds& b) { out.insert(out.end(), {b.minX, b.minY, b.maxX, b.maxY}); }

}  // namespace quillex::abi
