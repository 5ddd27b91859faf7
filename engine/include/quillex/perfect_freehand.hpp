// The perfect-freehand outline of the round brush: computed from the raw
// samples, with its own streamline, point spacing and simulated pressure.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "quillex/sample.hpp"

namespace quillex {

struct FreehandInputPoint {
  double x;
  double y;
  double pressure;
  PointerType pointerType;
};

struct PerfectFreehandConfig {
  double size;
  double thinning;
  double smoothing;
  double streamline;
  bool simulatePressure;
  bool last;
};

// renderEngine "perfect-freehand-v1", style "pen" and brush "round".
bool isPerfectFreehandStroke(const StrokeView& stroke);

std::vector<FreehandInputPoint> preparePerfectFreehandInput(const StrokeView& stroke);

bool shouldSimulatePressure(const StrokeView& stroke, std::span<const FreehandInputPoint> input);

PerfectFreehandConfig getPerfectFreehandConfig(const StrokeView& stroke, bool complete, bool pressureEnabled,
                                               bool simulatePressure);

// Outline points with finite coordinates; empty for strokes of another engine
// or without usable input.
std::vector<Point> getPerfectFreehandOutline(const StrokeView& stroke, bool complete);

// "M x y Q ... Z" rounded to thousandths; "" when the outline has fewer than
// 3 points.
std::string getPerfectFreehandPathData(const StrokeView& stroke, bool complete);

// The same path text for an outline already computed.
std::string getFreehandOutlinePathData(std::span<const Point> outline);

}  // namespace quillex
