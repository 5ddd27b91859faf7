// The native outline: a filled band around the (streamlined) samples whose
// half-width follows pressure, taper and tilt. Draws the marker and every
// stroke written before brushes existed.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "quillex/sample.hpp"

namespace quillex {

struct NativeOutlineOptions {
  double size = 6;
  double thinning = 0.72;
  double smoothing = 0.56;
  double streamline = 0.48;
  bool complete = true;
  StrokeStyle style = StrokeStyle::Pen;
  bool faithfulPressure = false;
  double startTaper = kNaN;  // NaN = absent: derived from the sample count
  double endTaper = kNaN;    // NaN = absent: derived from the sample count
  double pressureCurve = 0.62;
};

// The options a stroke record selects (defaults with the stroke's overrides
// laid over them). A size that is not a finite number keeps the default 6.
NativeOutlineOptions faithfulStrokeOptions(const StrokeView& stroke, bool complete);

std::vector<StrokeSample> streamline(std::span<const StrokeSample> samples, double amount);

// Half-width of a sample before tapering.
double pressureRadius(const StrokeSample& sample, const NativeOutlineOptions& options);

// Taper factor of sample `index` among `count` samples.
double taperFactor(std::size_t index, std::size_t count, const NativeOutlineOptions& options);

std::vector<Point> getStrokeOutline(std::span<const StrokeSample> samples, const NativeOutlineOptions& options);

// "M x y Q cx cy x y ... L x y Z" with unrounded shortest numbers; "" for an
// empty outline.
std::string getOutlinePathData(std::span<const Point> outline);

}  // namespace quillex
