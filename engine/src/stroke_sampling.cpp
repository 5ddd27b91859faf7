/*
 * Turns raw pointer input into drawable samples. normalizeSample fills in time and tilt, a
 * velocity, and a pressure that is smoothed from a pen's report or derived from speed for other
 * pointers. StrokeStabilizer low-pass filters positions at a rate that rises with speed, and
 * addInterpolatedSamples fills long jumps with evenly spaced samples. InkGesture chains them in
 * the order begin, any number of add, then finish; each step normalizes against the last stored
 * point, stabilizes, then stores, and every raw sample is kept in rawPoints_ whether drawn or not.
 */
#include "quillex/stroke_sampling.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "quillex/portable_math.hpp"

namespace quillex {
namespace {

bool finiteNumber(double v) { return std::isfinite(v); }
double orZero(double v) { return std::isfinite(v) ? v : 0; }

double distance(double ax, double ay, double bx, double by) { return math::hypot(bx - ax, by - ay); }

// Time step for divisions: steps of zero or less (or unknown) count as 1 ms.
double timeStep(double from, double to) { return std::max(1.0, to - from); }

}  // namespace

StrokeSample normalizeSample(const RawSample& raw, const StrokeSample* previous, NormalizeOptions options, double now) {
  StrokeSample s;
  s.x = raw.x;
  s.y = raw.y;
  // A missing timestamp is replaced by the caller's clock value.
  s.time = finiteNumber(raw.time) ? raw.time : now;
  s.tiltX = orZero(raw.tiltX);
  s.tiltY = orZero(raw.tiltY);
  s.pointerType = raw.pointerType;
  const StrokeSample* p = previous;

  // A pen sample without a finite pressure falls through to the speed-based pressure below.
  if (isPen(raw.pointerType) && finiteNumber(raw.pressure)) {
    // Pen velocity is raw distance over time, not smoothed.
    s.velocity = p ? distance(p->x, p->y, s.x, s.y) / timeStep(p->time, s.time) : 0;
    const double reported = std::clamp(raw.pressure, 0.0, 1.0);
    if (!options.pressure) {
      s.pressure = 0.5;
    } else if (options.release && p) {
      s.pressure = p->pressure;  // lifting the pen never thins the end
    } else if (p) {
      // Moves 34% of the way to the report: previous 0.5, reported 1.0 gives 0.67.
      s.pressure = p->pressure + (reported - p->pressure) * 0.34;
    } else {
      s.pressure = reported;
    }
    return s;
  }

  if (!p) {
    s.velocity = 0;
    // First non-pen sample: 0.48 with pressure on, 0.5 with it off.
    s.pressure = options.pressure ? 0.48 : 0.5;
    return s;
  }
  const double dt = timeStep(p->time, s.time);
  const double v = distance(p->x, p->y, s.x, s.y) / dt;
  const double w = p->velocity;
  // Velocity moves 36% towards the new speed: previous 1, new 2 gives 1.36; a zero or non-finite
  // previous value takes the new speed outright.
  s.velocity = (w == 0 || !finiteNumber(w)) ? v : w + (v - w) * 0.36;
  if (!options.pressure) {
    s.pressure = 0.5;
  } else {
    // Fast movement thins the line, slow movement thickens it, gradually.
    const double target = std::clamp(0.82 - 0.31 * s.velocity, 0.16, 0.8);
    // With velocity 1 the target is 0.82 - 0.31 = 0.51; velocity 0 clamps to 0.8 and velocity 3 to
    // 0.16; pressure then moves 26% towards it.
    s.pressure = p->pressure + (target - p->pressure) * 0.26;
  }
  return s;
}

std::vector<StrokeSample> addInterpolatedSamples(std::span<const StrokeSample> points, const StrokeSample& sample,
                                                 double largestStep) {
  // A zero, negative or NaN step falls back to 4.
  if (!(largestStep > 0)) largestStep = 4;
  if (points.empty()) return {sample};
  const StrokeSample& q = points.back();
  const double length = distance(q.x, q.y, sample.x, sample.y);
  // An unmeasurable jump (non-finite positions) gets no inserted samples.
  if (!(length > largestStep) || !std::isfinite(length)) return {sample};
  // Capped at 32 samples: length 10 and step 4 give ceil(2.5) = 3 samples, at t = 1/3, 2/3 and 1;
  // the last is the sample itself.
  const int n = static_cast<int>(std::min(32.0, std::ceil(length / largestStep)));
  std::vector<StrokeSample> out;
  out.reserve(static_cast<std::size_t>(n));
  const auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
  for (int k = 1; k <= n; ++k) {
    const double t = static_cast<double>(k) / n;
    StrokeSample s = sample;
    s.velocity = lerp(orZero(q.velocity), orZero(sample.velocity), t);
    s.tiltX = lerp(orZero(q.tiltX), orZero(sample.tiltX), t);
    s.tiltY = lerp(orZero(q.tiltY), orZero(sample.tiltY), t);
    // The last sample keeps its own position, time and pressure exactly; velocity and tilt are
    // interpolated for every sample, and at t = 1 they equal the sample's values with non-finite
    // ones set to 0.
    if (k < n) {
      s.x = lerp(q.x, sample.x, t);
      s.y = lerp(q.y, sample.y, t);
      s.time = lerp(q.time, sample.time, t);
      s.pressure = lerp(q.pressure, sample.pressure, t);
    }
    out.push_back(s);
  }
  return out;
}

StrokeStabilizer::StrokeStabilizer(const StabilizerOptions& options) : options_(options) {
  const double scale = options.scale;
  // A non-finite or zero scale becomes 1; any other scale is at least 0.01, so a negative one
  // becomes 0.01.
  options_.scale = (!std::isfinite(scale) || scale == 0) ? 1 : std::max(0.01, scale);
}

StrokeSample StrokeStabilizer::sample(const StrokeSample& s) {
  // The first sample, or any sample while disabled, passes unchanged and resets the filter to its
  // position.
  if (!last_ || !options_.enabled) {
    last_ = s;
    filtered_ = {s.x, s.y};
    return s;
  }
  const double scale = options_.scale;
  const double rawDt = s.time - last_->time;
  // Zero or non-finite gaps count as 1; others, negative ones included, are clamped to [1, 50].
  const double dt = (std::isfinite(rawDt) && rawDt != 0) ? std::clamp(rawDt, 1.0, 50.0) : 1.0;
  const double dx = (s.x - last_->x) * scale;
  const double dy = (s.y - last_->y) * scale;
  const double d = math::hypot(dx, dy);
  const double speed = d / dt;

  // Filter weight a lies between 0 and 1 and grows with dt and with speed, so fast or sparse
  // movement follows the pointer closely.
  double a =
      1 - math::exp(-2 * std::numbers::pi * (options_.baseFrequency + options_.speedFrequency * speed) * dt / 1000);
  if (rawDt > 80) a = 1;  // a sample after a pause is taken as is
  // A sharp turn, with a cosine below 0.65 against the last direction, lifts a to at least 0.94 so
  // corners are not rounded off.
  if (d >= 0.7 && direction_ && (dx * direction_->x + dy * direction_->y) / d < 0.65) a = std::max(a, 0.94);
  // Only moves of at least 0.7 scaled units set the direction, so jitter does not turn it.
  if (d >= 0.7) direction_ = Point{dx / d, dy / d};

  Point f{filtered_.x + a * (s.x - filtered_.x), filtered_.y + a * (s.y - filtered_.y)};
  // Small, slow moves within 40 of the last sample keep the filtered point still.
  if (d < options_.jitterDistance && speed < 0.08 && rawDt < 40) f = filtered_;
  const double lag = math::hypot(s.x - f.x, s.y - f.y) * scale;
  if (lag > options_.maxLag) {
    // Pulls f onto the line towards s: lag 10 with maxLag 4 keeps 40% of f's offset from s.
    f = {s.x + (f.x - s.x) * options_.maxLag / lag, s.y + (f.y - s.y) * options_.maxLag / lag};
  }
  // last_ keeps the raw sample, so the next speed and turn are measured on raw positions.
  last_ = s;
  filtered_ = f;
  StrokeSample out = s;
  out.x = f.x;
  out.y = f.y;
  return out;
}

StrokeSample StrokeStabilizer::finish(const StrokeSample& s) {
  // A repeated final position gets no further filter step; otherwise finish is an ordinary sample.
  if (last_ && s.x == last_->x && s.y == last_->y) {
    StrokeSample out = s;
    out.x = filtered_.x;  // the end stays where the filter was
    out.y = filtered_.y;
    return out;
  }
  return sample(s);
}

namespace {
StabilizerOptions withEnabled(StabilizerOptions options, bool enabled, double scale) {
  options.enabled = enabled;
  options.scale = scale;
  return options;
}
}  // namespace

// visualScale becomes the stabilizer's scale, replacing whatever scale the stabilizer options
// carried.
InkGesture::InkGesture(const InkGestureOptions& options)
    : pressureEnabled_(options.pressureEnabled),
      interpolationDistance_(options.interpolationDistance),
      stabilizer_(withEnabled(options.stabilizer, options.stabilizerEnabled, options.visualScale)) {}

void InkGesture::append(const StrokeSample& sample) {
  // Interpolates against the last stored point; with none stored, the sample is stored as is.
  for (const StrokeSample& s : addInterpolatedSamples(points_, sample, interpolationDistance_)) points_.push_back(s);
}

namespace {
bool hasPosition(const StrokeSample& s) { return std::isfinite(s.x) && std::isfinite(s.y); }
}  // namespace

GestureError InkGesture::begin(const RawSample& raw, double now) {
  if (started_) return GestureError::AlreadyBegun;
  rawPoints_.push_back(raw);
  // No previous sample: pen pressure is taken as reported and other pointers start at 0.48.
  const StrokeSample s = normalizeSample(raw, nullptr, {pressureEnabled_, false}, now);
  // A sample without a position is kept as raw input but never drawn.
  if (hasPosition(s)) points_.push_back(stabilizer_.sample(s));
  started_ = true;
  return GestureError::None;
}

GestureError InkGesture::add(const RawSample& raw, double now) {
  if (!started_ || finished_) return GestureError::NotActive;
  rawPoints_.push_back(raw);
  // Velocity and pressure continue from the last stored (stabilized, interpolated) point; the
  // pointer is read only inside normalizeSample, before append can reallocate points_.
  const StrokeSample* previous = points_.empty() ? nullptr : &points_.back();
  const StrokeSample s = normalizeSample(raw, previous, {pressureEnabled_, false}, now);
  if (hasPosition(s)) append(stabilizer_.sample(s));
  return GestureError::None;
}

GestureError InkGesture::finish(const RawSample& raw, double now) {
  if (!started_ || finished_) return GestureError::NotActive;
  rawPoints_.push_back(raw);
  const StrokeSample* previous = points_.empty() ? nullptr : &points_.back();
  // release is true here, so a pen's pressure is held at the previous value.
  const StrokeSample s = normalizeSample(raw, previous, {pressureEnabled_, true}, now);
  if (hasPosition(s)) {
    const StrokeSample end = stabilizer_.finish(s);
    // An end on the last stored point is not stored again.
    if (points_.empty() || end.x != points_.back().x || end.y != points_.back().y) append(end);
  }
  // The gesture ends even when the final sample has no position.
  finished_ = true;
  return GestureError::None;
}

}  // namespace quillex
