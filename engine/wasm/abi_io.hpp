// Linear-memory exchange with the page. The page writes doubles into the
// input buffer and reads results back; both stay valid until the next call.
// Layout rules (the page's ui/src/ink/engine.ts is the other side):
//   sample      10 doubles: x y time pressure tiltX tiltY velocity
//               pointerType phase nibScale (NaN = missing)
//   stroke      12 doubles: nPoints nRaw size style brush brushVersion
//               stabilizerOff perfectFreehand engineVersion
//               stabilizationVersion inkMode pressureEnabled,
//               then nPoints samples, then nRaw samples
//   point list  count, then x y pairs
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "quillex/eraser.hpp"
#include "quillex/native_outline.hpp"
#include "quillex/sample.hpp"

namespace quillex::abi {

inline constexpr std::size_t kSampleDoubles = 10;
inline constexpr std::size_t kStrokeHeaderDoubles = 12;

std::vector<double>& inputBuffer();
std::vector<double>& outputDoubles();
std::string& outputText();

// Reads the input buffer front to back.
class Reader {
 public:
  Reader() : data_(inputBuffer()) {}
  double number();
  bool flag() { return number() != 0; }
  // A count of items of `doublesEach` doubles, limited to what the buffer holds.
  std::size_t count(std::size_t doublesEach);
  StrokeSample strokeSample();
  RawSample rawSample();
  // The returned view points into `storage`, which must outlive it.
  StrokeView stroke(std::vector<StrokeSample>& points, std::vector<RawSample>& raws);
  std::vector<Point> points();
  Bounds bounds();
  NativeOutlineOptions outlineOptions();

 private:
  const std::vector<double>& data_;
  std::size_t at_ = 0;
};

void writeSample(std::vector<double>& out, const StrokeSample& s);
void writePoints(std::vector<double>& out, const std::vector<Point>& points);
void writeOutlineOptions(std::vector<double>& out, const NativeOutlineOptions& options);

}  // namespace quillex::abi
