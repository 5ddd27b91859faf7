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

bool isOnPage(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// A piece of the eraser's path: the move from one sample to the next, or a
// lone sample (a == b), which is the circle around it.
struct EraserSegment {
  Point a;
  Point b;
  bool isPoint() const { return a.x == b.x && a.y == b.y; }
};

// Distance from (x, y) to the segment from (ax, ay) to (bx, by). NaN
// coordinates give NaN, which every caller treats as a miss.
double pointSegmentDistance(double x, double y, double ax, double ay, double bx, double by) {
  const double abx = bx - ax;
  const double aby = by - ay;
  double lengthSquared = abx * abx + aby * aby;
  if (lengthSquared == 0) lengthSquared = 1;
  const double u = clamp01(((x - ax) * abx + (y - ay) * aby) / lengthSquared);
  return math::hypot(x - (ax + u * abx), y - (ay + u * aby));
}

// Which side of the line through a and b the point c lies on (the sign of
// twice the triangle's area). Overflow keeps the sign or gives NaN.
double orientation(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

bool oppositeSides(double s, double t) { return (s < 0 && t > 0) || (s > 0 && t < 0); }

// Whether the two segments cross at a point inside both. Segments that only
// touch or run along each other are left to the end-point distances, which
// are 0 for them.
bool segmentsCross(const EraserSegment& e, const StrokeSample& p, const StrokeSample& q) {
  return oppositeSides(orientation(e.a.x, e.a.y, e.b.x, e.b.y, p.x, p.y),
                       orientation(e.a.x, e.a.y, e.b.x, e.b.y, q.x, q.y)) &&
         oppositeSides(orientation(p.x, p.y, q.x, q.y, e.a.x, e.a.y), orientation(p.x, p.y, q.x, q.y, e.b.x, e.b.y));
}

// Whether the eraser's segment comes within `reach` of the centre-line
// segment pq: they cross, or one of the four ends lies within reach of the
// other segment.
bool segmentWithinReach(const EraserSegment& e, const StrokeSample& p, const StrokeSample& q, double reach) {
  // Segments whose boxes lie further apart than the reach are turned away
  // first: an eraser path is short beside most strokes it is tested against.
  if (std::min(p.x, q.x) - std::max(e.a.x, e.b.x) > reach || std::min(e.a.x, e.b.x) - std::max(p.x, q.x) > reach ||
      std::min(p.y, q.y) - std::max(e.a.y, e.b.y) > reach || std::min(e.a.y, e.b.y) - std::max(p.y, q.y) > reach) {
    return false;
  }
  // An end off the page (non-finite) reaches nothing, whatever the other ends.
  if (!isOnPage(e.a.x, e.a.y) || !isOnPage(e.b.x, e.b.y) || !isOnPage(p.x, p.y) || !isOnPage(q.x, q.y)) return false;
  if (pointSegmentDistance(e.a.x, e.a.y, p.x, p.y, q.x, q.y) <= reach) return true;
  if (e.isPoint()) return false;
  // Crossing segments are 0 apart; a reach that is not a number or negative
  // reaches nothing, as with the distances.
  if (reach >= 0 && segmentsCross(e, p, q)) return true;
  return pointSegmentDistance(e.b.x, e.b.y, p.x, p.y, q.x, q.y) <= reach ||
         pointSegmentDistance(p.x, p.y, e.a.x, e.a.y, e.b.x, e.b.y) <= reach ||
         pointSegmentDistance(q.x, q.y, e.a.x, e.a.y, e.b.x, e.b.y) <= reach;
}

Bounds emptyBounds() { return {kInfinity, kInfinity, -kInfinity, -kInfinity}; }

void extend(Bounds& bounds, double x, double y) {
  if (!isOnPage(x, y)) return;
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
bool nibStrokeHit(const StrokeView& stroke, std::span<const double> reaches, const EraserSegment& eraser,
                  double radius) {
  const std::span<const StrokeSample> points = stroke.points;
  const std::size_t n = points.size();
  for (std::size_t q = 0; q < n; ++q) {
    const std::size_t nextIndex = std::min(q + 1, n - 1);
    const double nibReach = math::jsMax(reaches[q], reaches[nextIndex]);
    if (segmentWithinReach(eraser, points[q], points[nextIndex], radius + nibReach)) return true;
  }
  return false;
}

// Outline strokes: half their nominal width, whatever the pressure, tested
// on chords of about every hundredth point so long strokes stay cheap.
bool outlineStrokeHit(const StrokeView& stroke, const Bounds& centerline, const EraserSegment& eraser, double radius) {
  if (centerline.isFinite()) {
    const double grow = radius + math::jsMax(4, hitSize(stroke));
    if (std::max(eraser.a.x, eraser.b.x) < centerline.minX - grow ||
        std::min(eraser.a.x, eraser.b.x) > centerline.maxX + grow ||
        std::max(eraser.a.y, eraser.b.y) < centerline.minY - grow ||
        std::min(eraser.a.y, eraser.b.y) > centerline.maxY + grow) {
      return false;
    }
  }
  const std::span<const StrokeSample> points = stroke.points;
  const std::size_t n = points.size();
  const double reach = radius + math::jsMax(2, hitSize(stroke) / 2);
  if (n == 1) return segmentWithinReach(eraser, points[0], points[0], reach);
  const std::size_t step = std::max<std::size_t>(1, n / 100);
  // The last chord always ends on the last point, so the stroke's tail is
  // covered even when n is not a multiple of the step.
  for (std::size_t q = 0; q < n - 1; q += step) {
    if (segmentWithinReach(eraser, points[q], points[std::min(n - 1, q + step)], reach)) return true;
  }
  return false;
}

// The eraser's path over a batch: each sample joined to the next, so a fast
// swipe whose samples lie far apart still passes over what lies between. A
// sample off the page (non-finite) breaks the path; a sample with neither
// neighbour on the page is a circle of its own, as a tap is.
template <typename HitTest>
bool anyPathSegmentHits(std::span<const Point> samples, HitTest hits) {
  const std::size_t m = samples.size();
  for (std::size_t i = 0; i < m; ++i) {
    const Point& sample = samples[i];
    if (!isOnPage(sample.x, sample.y)) continue;
    if (i + 1 < m && isOnPage(samples[i + 1].x, samples[i + 1].y)) {
      if (hits(EraserSegment{sample, samples[i + 1]})) return true;
    } else if (i == 0 || !isOnPage(samples[i - 1].x, samples[i - 1].y)) {
      if (hits(EraserSegment{sample, sample})) return true;
    }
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
    // eraser, so one batch works them out once rather than once per segment.
    const std::vector<double> reaches = nibReaches(stroke);
    return anyPathSegmentHits(
        samples, [&](const EraserSegment& eraser) { return nibStrokeHit(stroke, reaches, eraser, radius); });
  }
  return anyPathSegmentHits(
      samples, [&](const EraserSegment& eraser) { return outlineStrokeHit(stroke, centerline, eraser, radius); });
}

bool strokeIntersectsCircle(const StrokeView& stroke, const Bounds& centerline, double x, double y, double radius) {
  if (stroke.points.empty()) return false;
  const EraserSegment circle{{x, y}, {x, y}};
  if (hasBrushNib(stroke)) return nibStrokeHit(stroke, nibReaches(stroke), circle, radius);
  return outlineStrokeHit(stroke, centerline, circle, radius);
}

}  // namespace quillex
