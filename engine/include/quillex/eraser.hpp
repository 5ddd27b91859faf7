// Eraser hit tests: whole strokes are hit when the eraser's path reaches
// their centre line (nib strokes: the nib's reach; outline strokes: half
// their nominal width, tested on at most ~200 chords). The path joins
// consecutive samples by segments, so a fast swipe whose samples lie far
// apart still erases what it passes over; a lone sample is a circle.
#pragma once

#include <span>

#include "quillex/sample.hpp"

namespace quillex {

struct Bounds {
  double minX;
  double minY;
  double maxX;
  double maxY;
  bool isFinite() const;
};

// Bounds over the points with finite x and y; +inf/-inf (empty) without such points.
Bounds getStrokeCenterlineBounds(std::span<const StrokeSample> points);
Bounds getEraserPathBounds(std::span<const Point> samples);

// `centerline` is the stroke's centre-line bounds (callers cache them per
// stroke); `path` the bounds of `samples`. Non-finite samples erase nothing
// and break the path in two.
bool strokeIntersectsEraserPath(const StrokeView& stroke, const Bounds& centerline, std::span<const Point> samples,
                                double radius, const Bounds& path);
bool strokeIntersectsCircle(const StrokeView& stroke, const Bounds& centerline, double x, double y, double radius);

}  // namespace quillex
