// Brush nibs: every sample stamps an ellipse whose size follows the pressure
// and whose shape and angle follow the tilt; consecutive nibs are joined by
// the band that spans them across the movement.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quillex/sample.hpp"

namespace quillex {

struct Nib {
  double rx = 0;
  double ry = 0;
  double angle = 0;  // radians of the rx axis, from +x towards +y (y down)
};

// The page owns the names people read; the engine knows a brush by its key.
struct BrushInfo {
  BrushKind kind;
  std::string_view key;
};

struct BrushProfile {
  double nativeSizeMultiplier;
  double perfectFreehandSizeMultiplier;
  double perfectFreehandThinning;
};

struct GraphiteGrainDot {
  double x;
  double y;
  double radius;
  double alpha;
};

inline constexpr double kGrainTileSize = 24;
inline constexpr double kGraphiteBaseAlpha = 0.16;
inline constexpr std::size_t kGraphiteGrainCount = 180;

// round, fountain, pencil, marker, in that order.
const std::array<BrushInfo, 4>& brushes();

// The profile of a brush; an unknown brush gets the "round" profile.
BrushProfile getBrushProfile(BrushKind brush);

// brushVersion >= 1 and a brush key other than "marker".
bool hasBrushNib(const StrokeView& stroke);
// brushVersion >= 1 and brush "pencil".
bool isTexturedBrush(const StrokeView& stroke);

Nib getBrushNib(const StrokeSample& sample, const StrokeView& stroke);

// Offset from the nib's centre to its boundary point furthest along (dx, dy).
Point support(const Nib& nib, double dx, double dy);

// The synthetic tail sample of a version-2 fountain stroke, or nothing.
std::optional<StrokeSample> getFountainTerminal(std::span<const StrokeSample> points, const StrokeView& stroke);

// The whole nib path of `points` (bands and ellipses, no cache).
std::string buildBrushPath(std::span<const StrokeSample> points, const StrokeView& stroke);

// The nib path of a stroke in progress, grown sample by sample. The owner
// resets it whenever the stroke's point list is replaced or its key
// (brush, brush version, size) changes.
class BrushPathBuilder {
 public:
  // Starts over with nothing consumed.
  void reset();
  // Number of points consumed so far.
  std::size_t count() const { return count_; }
  // Consumes points[count()..] (the earlier points must be the ones already
  // consumed) and returns the text appended by them.
  std::string_view append(std::span<const StrokeSample> points, const StrokeView& stroke);
  const std::string& path() const { return path_; }

 private:
  std::size_t count_ = 0;
  std::optional<StrokeSample> last_;
  std::string path_;
};

// Path data of a nib stroke: "" without nib or points; a complete stroke
// with a fountain terminal is built whole, anything else through `builder`
// (which must belong to this stroke; it is reset when it has consumed more
// points than the stroke holds).
std::string getBrushPathData(const StrokeView& stroke, bool complete, BrushPathBuilder& builder);

// The 180 grains of the pencil texture tile, from the fixed generator.
const std::array<GraphiteGrainDot, kGraphiteGrainCount>& graphiteGrain();

}  // namespace quillex
