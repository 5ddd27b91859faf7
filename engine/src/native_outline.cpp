#include "quillex/native_outline.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "quillex/path_text.hpp"
#include "quillex/portable_math.hpp"

namespace quillex {
namespace {

// The path text is written unrounded, so every last bit shows. Formulas keep
// the operation order of the page's JavaScript; min, max, hypot, powers and
// angles come from quillex::math so that native and WebAssembly builds give
// the same bytes.

double clamp(double value, double lo, double hi) { return math::jsMin(hi, math::jsMax(lo, value)); }

// A length used as a divisor: zero (and, defensively, NaN) counts as 1.
double lengthOrOne(double dx, double dy) {
  const double length = math::hypot(dx, dy);
  return length == 0 || std::isnan(length) ? 1 : length;
}

// Stored samples may lack these fields; a missing value reads as 0.
double orZero(double value) { return std::isnan(value) ? 0 : value; }

bool isFinitePoint(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Easing of the taper: starts fast, settles at full width.
double easeOut(double x) { return 1 - math::pow(1 - x, 3); }

// prev + (target - prev) × f on one axis. A previous value that is already
// out of range (NaN or overflowed) would poison every later sample, so the
// follower restarts at the target instead.
double follow(double prev, double target, double f) {
  if (!std::isfinite(prev)) return target;
  return prev + (target - prev) * f;
}

}  // namespace

NativeOutlineOptions faithfulStrokeOptions(const StrokeView& stroke, bool complete) {
  NativeOutlineOptions options;
  const bool marker = stroke.style == StrokeStyle::Marker;
  const bool pencil = stroke.style == StrokeStyle::Pencil;
  // A record without a usable size draws at the default size rather than
  // vanishing.
  if (std::isfinite(stroke.size)) options.size = stroke.size;
  options.style = stroke.style;
  options.complete = complete;
  options.streamline = stroke.stabilizerOff ? 0.05 : 0.5;
  options.smoothing = stroke.stabilizerOff ? 0.18 : 0.58;
  options.thinning = marker ? 0.08 : pencil ? 0.5 : 0.76;
  options.startTaper = marker ? 0 : 8;
  options.endTaper = marker ? 0 : 7;
  if (stroke.engineVersion == 2) {
    // Begun with a pen: the width follows the pen's pressure as it was.
    options.faithfulPressure = true;
    options.streamline = 0;
    options.smoothing = stroke.stabilizerOff ? 0 : 0.12;
    options.startTaper = 0;
    options.endTaper = 0;
  } else if (stroke.stabilizationVersion == 2) {
    options.streamline = 0;
    options.smoothing = 0.12;
  }
  return options;
}

std::vector<StrokeSample> streamline(std::span<const StrokeSample> samples, double amount) {
  std::vector<StrokeSample> out(samples.begin(), samples.end());
  // A NaN amount is treated like no streamlining rather than spreading NaN.
  if (out.size() < 2 || !(amount > 0)) return out;
  const double base = 0.68 + (0.16 - 0.68) * clamp(amount, 0, 1);
  for (std::size_t k = 1; k < out.size(); ++k) {
    const StrokeSample& prev = out[k - 1];
    // Faster samples are followed more closely.
    const double f = clamp(base + clamp(0.12 * orZero(samples[k].velocity), 0, 0.18), 0.12, 0.76);
    out[k].x = follow(prev.x, samples[k].x, f);
    out[k].y = follow(prev.y, samples[k].y, f);
  }
  // Pull the end most of the way back, so the stroke ends near the pen.
  StrokeSample& last = out.back();
  last.x = follow(last.x, samples.back().x, 0.72);
  last.y = follow(last.y, samples.back().y, 0.72);
  return out;
}

double pressureRadius(const StrokeSample& sample, const NativeOutlineOptions& options) {
  const double r0 = options.size / 2;
  const double p = std::isnan(sample.pressure) ? 0.5 : sample.pressure;
  const bool marker = options.style == StrokeStyle::Marker;
  if (options.faithfulPressure) {
    // No lower bound: a feather-light pen stroke really is that thin.
    return marker ? r0 * (0.94 + 0.12 * clamp(p, 0, 1)) : r0 * (0.08 + 1.84 * clamp(p, 0, 1));
  }
  const double u = math::pow(clamp(p, 0.03, 1), options.pressureCurve);
  const double w = options.thinning;
  double r = r0 * (1 - w + 1.62 * w * u);
  if (options.style == StrokeStyle::Pencil) r = r * 0.78;
  if (marker) r = r0 * (0.88 + 0.18 * u);
  return math::jsMax(0.3, r);
}

double taperFactor(std::size_t index, std::size_t count, const NativeOutlineOptions& options) {
  if (options.faithfulPressure) return 1;
  if (count < 3) return 0.85;
  const double n = static_cast<double>(count);
  const double i = static_cast<double>(index);
  const double s = std::isnan(options.startTaper) ? math::jsMin(10, 0.22 * n) : options.startTaper;
  // The stroke in progress has no end yet, so it does not narrow there.
  double e = 0;
  if (options.complete) e = std::isnan(options.endTaper) ? math::jsMin(8, 0.18 * n) : options.endTaper;
  const double a = s != 0 ? clamp(i / s, 0.16, 1) : 1;
  const double b = e != 0 ? clamp((n - 1 - i) / e, 0.1, 1) : 1;
  return math::jsMin(easeOut(a), easeOut(b));
}

std::vector<Point> getStrokeOutline(std::span<const StrokeSample> samples, const NativeOutlineOptions& options) {
  std::vector<Point> outline;
  const std::size_t n = samples.size();
  if (n == 0) return outline;

  if (n == 1) {
    // A dot: shaped strokes draw it a little smaller than their line width.
    const StrokeSample& q = samples[0];
    const double radius = pressureRadius(q, options) * (options.faithfulPressure ? 1 : 0.7);
    for (int k = 0; k < 14; ++k) {
      const double angle = std::numbers::pi * 2 * k / 14;
      const Point p{q.x + math::cos(angle) * radius, q.y + math::sin(angle) * radius};
      if (isFinitePoint(p)) outline.push_back(p);
    }
    return outline;
  }

  const std::vector<StrokeSample> u = streamline(samples, options.streamline);
  std::vector<Point> left;
  std::vector<Point> right;
  left.reserve(n);
  right.reserve(n);
  double nx = 0;
  double ny = 1;
  double previousRadius = pressureRadius(u[0], options);
  for (std::size_t i = 0; i < n; ++i) {
    const StrokeSample& ahead = u[std::min(n - 1, i + 1)];
    const StrokeSample& behind = u[i == 0 ? 0 : i - 1];
    const double dx = ahead.x - behind.x;
    const double dy = ahead.y - behind.y;
    const double dLength = lengthOrOne(dx, dy);
    const double mx = -(dy / dLength);
    const double my = dx / dLength;
    // Blend with the previous normal so the band does not twist at jitter.
    const double bx = mx + (nx - mx) * 0.38 * options.smoothing;
    const double by = my + (ny - my) * 0.38 * options.smoothing;
    const double bLength = lengthOrOne(bx, by);
    const double normalX = bx / bLength;
    const double normalY = by / bLength;
    // Where the direction overflowed or was NaN the previous normal stays,
    // so one bad sample does not wipe out the rest of the stroke.
    if (std::isfinite(normalX) && std::isfinite(normalY)) {
      nx = normalX;
      ny = normalY;
    }

    double r = pressureRadius(u[i], options) * taperFactor(i, n, options);
    if (!options.faithfulPressure) r = previousRadius + (r - previousRadius) * 0.42;
    previousRadius = r;

    double w = r;
    if (!options.faithfulPressure) {
      // A tilted pen leaves a narrower line when moving along its tilt.
      const double tiltX = orZero(u[i].tiltX);
      const double tiltY = orZero(u[i].tiltY);
      const double amount = clamp(math::hypot(tiltX, tiltY) / 75, 0, 0.72);
      const double k = 1 - amount * 0.28 * std::fabs(math::cos(math::atan2(ny, nx) - math::atan2(tiltY, tiltX)));
      w = math::jsMax(0.24, r * k);
    }
    left.push_back({u[i].x + nx * w, u[i].y + ny * w});
    right.push_back({u[i].x - nx * w, u[i].y - ny * w});
  }

  // Points that overflowed or carry a NaN coordinate cannot be drawn; the
  // rest of the band is kept.
  outline.reserve(2 * n);
  for (const Point& p : left)
    if (isFinitePoint(p)) outline.push_back(p);
  for (auto it = right.rbegin(); it != right.rend(); ++it)
    if (isFinitePoint(*it)) outline.push_back(*it);
  return outline;
}

namespace {

// Midpoint that stays finite for coordinates near the largest double.
double midpoint(double a, double b) {
  const double mid = (a + b) / 2;
  return std::isfinite(mid) ? mid : a / 2 + b / 2;
}

void appendPair(std::string& out, double x, double y) {
  appendNumber(out, x);
  out.push_back(' ');
  appendNumber(out, y);
}

}  // namespace

std::string getOutlinePathData(std::span<const Point> outline) {
  std::vector<Point> points;
  points.reserve(outline.size());
  for (const Point& p : outline)
    if (isFinitePoint(p)) points.push_back(p);
  std::string out;
  if (points.empty()) return out;
  const std::size_t m = points.size();
  out.reserve(m * 40);
  out += "M ";
  appendPair(out, points[0].x, points[0].y);
  // Smooth corners: each inner point is a control point, the curve ends
  // halfway to the next one.
  for (std::size_t i = 1; i + 1 < m; ++i) {
    out += " Q ";
    appendPair(out, points[i].x, points[i].y);
    out.push_back(' ');
    appendPair(out, midpoint(points[i].x, points[i + 1].x), midpoint(points[i].y, points[i + 1].y));
  }
  out += " L ";
  appendPair(out, points[m - 1].x, points[m - 1].y);
  out += " Z";
  return out;
}

}  // namespace quillex
