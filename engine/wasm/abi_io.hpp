// Linear-memory exchange with the page. The page writes doubles into the
// input buffer, makes one call and reads that call's result at qx_output();
// both stay valid until the next call. The page's ui/src/ink/wasm-layout.ts
// is the other side of these layouts:
//   sample      10 doubles: x y time pressure tiltX tiltY velocity
//               pointerType phase nibScale (NaN = missing)
//   stroke      12 doubles: nPoints nRaw size style brush brushVersion
//               stabilizerOff perfectFreehand engineVersion
//               stabilizationVersion inkMode pressureEnabled,
//               then nPoints samples, then nRaw samples
//   point list  count, then x y pairs
//   bounds      4 doubles: minX minY maxX maxY
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quillex/eraser.hpp"
#include "quillex/sample.hpp"

namespace quillex::abi {

inline constexpr std::size_t kSampleDoubles = 10;
inline constexpr std::size_t kStrokeHeaderDoubles = 12;

std::vector<double>& inputBuffer();

// A call with a result fills one of these and answers through `answer*`,
// which makes it the result the page reads and gives its length.
std::vector<double>& freshDoubles();
std::int32_t answerDoubles();
std::int32_t answerText(std::string text);
// Where the page reads the last call's result.
const void* resultAddress();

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

 private:
  const std::vector<double>& data_;
  std::size_t at_ = 0;
};

void writeSample(std::vector<double>& out, const StrokeSample& s);
void writeBounds(std::vector<double>& out, const Bounds& b);

}  // namespace quillex::abi
