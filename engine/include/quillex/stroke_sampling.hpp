// From raw pointer samples to a stroke's points: normalise pressure and
// speed, stabilise the position by ink mode, and insert samples so that no
// two consecutive points lie more than a set distance apart.
//
// Call order of InkGesture: begin once, add any number of times, finish at
// most once. Out-of-order calls return GestureError and change nothing.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "quillex/ink_mode.hpp"
#include "quillex/sample.hpp"

namespace quillex {

struct NormalizeOptions {
  bool pressure = true;  // false: the pressure switch is off
  bool release = false;  // the gesture's last sample
};

// `now` stands in for a raw time that is not a finite number (the engine has
// no clock; the caller passes its monotonic time).
StrokeSample normalizeSample(const RawSample& raw, const StrokeSample* previous, NormalizeOptions options, double now);

// Samples to append after `points` so that steps stay at most `largestStep`
// long (at most 32 samples; the last lies on `sample`).
std::vector<StrokeSample> addInterpolatedSamples(std::span<const StrokeSample> points, const StrokeSample& sample,
                                                 double largestStep = 4);

struct StabilizerOptions {
  bool enabled = true;
  double scale = 1;  // screen pixels per page unit; 0 or non-finite counts as 1, at least 0.01
  double baseFrequency = 7;
  double speedFrequency = 78;
  double jitterDistance = 0.35;
  double maxLag = 0.8;
};

// Adaptive low-pass filter on the position: strong while the pen creeps,
// light while it moves fast, released at sharp turns and after pauses.
class StrokeStabilizer {
 public:
  explicit StrokeStabilizer(const StabilizerOptions& options = {});
  StrokeSample sample(const StrokeSample& input);
  StrokeSample finish(const StrokeSample& input);

 private:
  StabilizerOptions options_;
  std::optional<StrokeSample> last_;
  Point filtered_;
  std::optional<Point> direction_;
};

struct InkGestureOptions {
  bool pressureEnabled = true;
  bool stabilizerEnabled = true;
  StabilizerOptions stabilizer;  // `enabled` is taken from stabilizerEnabled
  double visualScale = 1;
  double interpolationDistance = 3.4;
};

enum class GestureError { None, AlreadyBegun, NotActive };

class InkGesture {
 public:
  explicit InkGesture(const InkGestureOptions& options = {});

  GestureError begin(const RawSample& raw, double now);
  GestureError add(const RawSample& raw, double now);
  GestureError finish(const RawSample& raw, double now);

  const std::vector<StrokeSample>& points() const { return points_; }
  const std::vector<RawSample>& rawPoints() const { return rawPoints_; }
  bool started() const { return started_; }
  bool finished() const { return finished_; }

 private:
  void append(const StrokeSample& sample);

  bool pressureEnabled_;
  double interpolationDistance_;
  StrokeStabilizer stabilizer_;
  std::vector<StrokeSample> points_;
  std::vector<RawSample> rawPoints_;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace quillex
