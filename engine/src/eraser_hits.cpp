#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "quillex/brush.hpp"
#include "quillex/eraser.hpp"
#include "quillex/portable_math.hpp"

namespace quillex {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

double clamp01(double value) {
  if (std::isnan(value)) return kNaN;
  return value < 0 ? 0 : value > 1 ? 1 : value;
}

// The stroke's size for hit testing; a stroke without one counts as a thin
// pen line.
double hitSize(const StrokeView& stroke) { return std::isnan(stroke.size) || stroke.size == 0 ? 2 : stroke.size; }

// Distance from (x, y) to the segment ab. NaN coordinates give NaN, which
// every caller treats as a miss.
double segmentDistance(double x, double y, const StrokeSample& a, const StrokeSample& b) {
  const double abx = b.x - a.x;
  const double aby = b.y - a.y;
  double lengthSquared = abx * abx + aby * aby;
  if (lengthSquared == 0) lengthSquared = 1;
  const double u = clamp01(((x - a.x) * abx + (y - a.y) * aby) / lengthSquared);
  return math::hypot(x - (a.x + u * abx), y - (a.y + u * aby));
}

Bounds emptyBounds() { return {kInfinity, kInfinity, -kInfinity, -kInfinity}; }

void extend(Bounds& bounds, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  bounds.minX = std::min(bounds.minX, x);
  bounds.minY = std::min(bounds.minY, y);
  bounds.maxX = std::max(bounds.maxX, x);
  bounds.maxY = std::max(bounds.maxY, y);
}

// The reach of each sample's nib: the larger of its two radii.
std::vector<double> nibReaches(const StrokeView& stroke) {
  std::vector<double> reaches;
  reaches.reserve(stroke.points.size());
  for (const StrokeSample& point : stroke.points) {
    const Nib nib = getBrushNib(point, stroke);
    reaches.push_back(math::jsMax(nib.rx, nib.ry));
  }
  return reaches;
}

// Nib strokes: every segment, with the reach of the larger of its two nibs,
// so a hard-pressed part of the line is easier to hit than a light one.
bool nibStrokeHit(const StrokeView& stroke, std::span<const double> reaches, double x, double y, double radius) {
  const std::span<const StrokeSample> points = stroke.points;
  const std::size_t n = points.size();
  for (std::size_t q = 0; q < n; ++q) {
    const std::size_t nextIndex = std::min(q + 1, n - 1);
    const double nibReach = math::jsMax(reaches[q], reaches[nextIndex]);
    if (segmentDistance(x, y, points[q], points[nextIndex]) <= radius + nibReach) return true;
  }
  return false;
}

// Outline strokes: half their nominal width, whatever the pressure, tested
// on chords of about every hundredth point so long strokes stay cheap.
bool outlineStrokeHit(const StrokeView& stroke, double x, double y, double radius) {
  const std::span<const StrokeSample> points = stroke.points;
  const std::size_t n = points.size();
  const double reach = radius + math::jsMax(2, hitSize(stroke) / 2);
  if (n == 1) return segmentDistance(x, y, points[0], points[0]) <= reach;
  const std::size_t step = std::max<std::size_t>(1, n / 100);
  // The last chord always ends on the last point, so the stroke's tail is
  // covered even when n is not a multiple of the step.
  for (std::size_t q = 0; q < n - 1; q += step) {
    if (segmentDistance(x, y, points[q], points[std::min(n - 1, q + step)]) <= reach) return true;
  }
  return false;
}

}  // namespace

bool Bounds::isFinite() const {
  return std::isfinite(minX) && std::isfinite(minY) && std::isfinite(maxX) && std::isfinite(maxY);
}

Bounds getStrokeCenterlineBounds(std::span<const StrokeSample> points) {
  Bounds bounds = emptyBounds();
  for (const StrokeSample& p : points) extend(bounds, p.x, p.y);
  return bounds;
}

Bounds getEraserPathBounds(std::span<const Point> samples) {
  // Samples that are not on the page (non-finite) cannot erase anything and
  // must not widen the box.
  Bounds bounds = emptyBounds();
  for (const Point& p : samples) extend(bounds, p.x, p.y);
  return bounds;
}

bool strokeIntersectsEraserPath(const StrokeView& stroke, const Bounds& centerline, std::span<const Point> samples,
                                double radius, const Bounds& path) {
  if (samples.empty() || stroke.points.empty()) return false;
  // Cheap rejection first: most strokes of a page are far from the eraser.
  // Nib strokes may be wider than their size says, hence the larger margin.
  const double factor = hasBrushNib(stroke) ? 3 : 1;
  const double margin = radius + math::jsMax(4, hitSize(stroke) * factor);
  if (path.maxX < centerline.minX - margin || path.minX > centerline.maxX + margin ||
      path.maxY < centerline.minY - margin || path.minY > centerline.maxY + margin) {
    return false;
  }
  if (hasBrushNib(stroke)) {
    // The nibs are the costly part of the test and do not depend on the
    // eraser, so one batch works them out once rather than once per sample.
    const std::vector<double> reaches = nibReaches(stroke);
    for (const Point& sample : samples)
      if (nibStrokeHit(stroke, reaches, sample.x, sample.y, radius)) return true;
    return false;
  }
  for (const Point& sample : samples) {
    if (strokeIntersectsCircle(stroke, centerline, sample.x, sample.y, radius)) return true;
  }
  return false;
}

bool strokeIntersectsCircle(const StrokeView& stroke, const Bounds& centerline, double x, double y, double radius) {
  if (stroke.points.empty()) return false;
  if (hasBrushNib(stroke)) return nibStrokeHit(stroke, nibReaches(stroke), x, y, radius);
  if (centerline.isFinite()) {
    const double grow = radius + math::jsMax(4, hitSize(stroke));
    if (x < centerline.minX - grow || x > centerline.maxX + grow || y < centerline.minY - grow ||
        y > centerline.maxY + grow) {
      return false;
    }
  }
  return outlineStrokeHit(stroke, x, y, radius);
}

}  // namespace quillex
