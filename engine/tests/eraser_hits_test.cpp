#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "quillex/brush.hpp"
#include "quillex/eraser.hpp"

namespace quillex {
namespace {

constexpr double kDefaultEraserRadius = 16.8;  // 0.7 × the default size 24

StrokeSample at(double x, double y, double pressure = 0.5) {
  StrokeSample s;
  s.x = x;
  s.y = y;
  s.pressure = pressure;
  return s;
}

StrokeView outlineStroke(const std::vector<StrokeSample>& points, double size) {
  StrokeView stroke;
  stroke.points = points;
  stroke.size = size;
  stroke.style = StrokeStyle::Pen;
  return stroke;
}

StrokeView nibStroke(const std::vector<StrokeSample>& points, double size) {
  StrokeView stroke = outlineStroke(points, size);
  stroke.brush = BrushKind::Round;
  stroke.brushVersion = 1;
  return stroke;
}

bool hitsAt(const StrokeView& stroke, double x, double y, double radius = kDefaultEraserRadius) {
  return strokeIntersectsCircle(stroke, getStrokeCenterlineBounds(stroke.points), x, y, radius);
}

bool pathHits(const StrokeView& stroke, const std::vector<Point>& samples, double radius = kDefaultEraserRadius) {
  return strokeIntersectsEraserPath(stroke, getStrokeCenterlineBounds(stroke.points), samples, radius,
                                    getEraserPathBounds(samples));
}

TEST(EraserBounds, CoverOnlyFinitePoints) {
  const std::vector<StrokeSample> points{at(3, -2), at(kNaN, 100), at(-1, 7),
                                         at(50, std::numeric_limits<double>::infinity())};
  const Bounds b = getStrokeCenterlineBounds(points);
  EXPECT_EQ(b.minX, -1);
  EXPECT_EQ(b.minY, -2);
  EXPECT_EQ(b.maxX, 3);
  EXPECT_EQ(b.maxY, 7);
  EXPECT_TRUE(b.isFinite());

  const Bounds none = getStrokeCenterlineBounds(std::vector<StrokeSample>{at(kNaN, 1)});
  EXPECT_FALSE(none.isFinite());
  EXPECT_GT(none.minX, none.maxX);
  EXPECT_FALSE(getStrokeCenterlineBounds({}).isFinite());

  const std::vector<Point> samples{
      {5, 6}, {kNaN, 100}, {-5, 10}, {0, -1}, {std::numeric_limits<double>::infinity(), 3}, {-1e9, kNaN}};
  const Bounds e = getEraserPathBounds(samples);
  EXPECT_EQ(e.minX, -5);
  EXPECT_EQ(e.minY, -1);
  EXPECT_EQ(e.maxX, 5);
  EXPECT_EQ(e.maxY, 10);
  EXPECT_FALSE(getEraserPathBounds({}).isFinite());
}

struct ReachCase {
  double size;
  double reach;  // distance from the centre line that still erases
};

TEST(EraserOutlineStroke, ReachIsHalfTheNominalWidth) {
  // Outline strokes reach ρ + max(2, size / 2), whatever their pressure.
  const ReachCase cases[] = {
      {2, 18.8}, {8, 20.8}, {1, 18.8}, {0, 18.8}, {kNaN, 18.8}, {24, 28.8},
  };
  for (const auto& c : cases) {
    for (double pressure : {0.0, 1.0}) {
      const std::vector<StrokeSample> points{at(0, 0, pressure), at(100, 0, pressure)};
      const StrokeView stroke = outlineStroke(points, c.size);
      EXPECT_TRUE(hitsAt(stroke, 50, c.reach - 0.05)) << c.size;
      EXPECT_FALSE(hitsAt(stroke, 50, c.reach + 0.05)) << c.size;
      // Beyond the end the reach is measured to the end point.
      EXPECT_TRUE(hitsAt(stroke, 100 + c.reach - 0.05, 0)) << c.size;
      EXPECT_FALSE(hitsAt(stroke, 100 + c.reach + 0.05, 0)) << c.size;
    }
  }
}

TEST(EraserOutlineStroke, SinglePoint) {
  const std::vector<StrokeSample> points{at(10, 10)};
  const StrokeView stroke = outlineStroke(points, 8);
  EXPECT_TRUE(hitsAt(stroke, 10, 10 + 20.7));
  EXPECT_FALSE(hitsAt(stroke, 10, 10 + 20.9));
  EXPECT_TRUE(hitsAt(stroke, 10 - 3, 10 + 4, 1.1));  // 5 away: within 1.1 + 4
  EXPECT_FALSE(hitsAt(stroke, 10 - 3, 10 + 4, 0.9));
}

// A stroke along y = 0 whose point 5 makes a 50-unit spike and whose very
// last point sits 300 units above the line.
std::vector<StrokeSample> spikyStroke(std::size_t count) {
  std::vector<StrokeSample> points;
  for (std::size_t i = 0; i < count; ++i) points.push_back(at(static_cast<double>(i), 0));
  points[5].y = 50;
  points.back().y = 300;
  return points;
}

TEST(EraserOutlineStroke, LongStrokesAreTestedOnChords) {
  const auto points = spikyStroke(1000);
  const StrokeView stroke = outlineStroke(points, 2);
  const double radius = 1;
  // Every 10th point is joined: the spike at point 5 lies between the
  // chord ends 0 and 10 and is not seen.
  EXPECT_FALSE(hitsAt(stroke, 5, 50, radius));
  EXPECT_TRUE(hitsAt(stroke, 500, 0, radius));
  // The last chord runs from point 990 to the last point, 999: its far end
  // and its middle both erase.
  EXPECT_TRUE(hitsAt(stroke, 999, 300, radius));
  EXPECT_TRUE(hitsAt(stroke, 994.5, 150, radius));
  // ...while the true centre line from 998 to 999 is not on a chord.
  EXPECT_FALSE(hitsAt(stroke, 998.5, 150, radius));
}

TEST(EraserOutlineStroke, LastChordReachesTheEndWhenCountIsNotAMultiple) {
  const auto points = spikyStroke(1005);  // chords of 10, the last 1000 → 1004
  const StrokeView stroke = outlineStroke(points, 2);
  EXPECT_TRUE(hitsAt(stroke, 1004, 300, 1));
  EXPECT_TRUE(hitsAt(stroke, 1002, 150, 1));
}

TEST(EraserOutlineStroke, ShortStrokesAreTestedOnEverySegment) {
  const auto points = spikyStroke(150);  // step 1
  const StrokeView stroke = outlineStroke(points, 2);
  EXPECT_TRUE(hitsAt(stroke, 5, 50, 1));
  EXPECT_TRUE(hitsAt(stroke, 149, 300, 1));
}

TEST(EraserNibStroke, EverySegmentWithTheNibsReach) {
  const auto points = spikyStroke(1000);
  const StrokeView stroke = nibStroke(points, 2);
  EXPECT_TRUE(hitsAt(stroke, 5, 50, 1));
  EXPECT_TRUE(hitsAt(stroke, 998.5, 150, 1));
}

TEST(EraserNibStroke, ReachFollowsPressure) {
  double previousReach = 0;
  for (double pressure : {0.0, 0.5, 1.0}) {
    const std::vector<StrokeSample> points{at(0, 0, pressure), at(100, 0, pressure)};
    const StrokeView stroke = nibStroke(points, 10);
    const Nib nib = getBrushNib(points[0], stroke);
    const double reach = kDefaultEraserRadius + std::max(nib.rx, nib.ry);
    EXPECT_GT(reach, previousReach) << pressure;
    previousReach = reach;
    EXPECT_TRUE(hitsAt(stroke, 50, reach - 0.01)) << pressure;
    EXPECT_FALSE(hitsAt(stroke, 50, reach + 0.01)) << pressure;
  }
}

TEST(EraserNibStroke, SegmentUsesTheLargerOfItsTwoNibs) {
  // A light start and a heavy end: near the light end the heavy nib's
  // reach still applies, since both nibs belong to the one segment.
  const std::vector<StrokeSample> points{at(0, 0, 0), at(100, 0, 1)};
  const StrokeView stroke = nibStroke(points, 10);
  const Nib heavy = getBrushNib(points[1], stroke);
  const double reach = kDefaultEraserRadius + std::max(heavy.rx, heavy.ry);
  EXPECT_TRUE(hitsAt(stroke, 1, reach - 0.01));
  EXPECT_FALSE(hitsAt(stroke, 1, reach + 0.01));
}

TEST(EraserHits, StrokesWithoutFinitePointsNeverHit) {
  const std::vector<StrokeSample> points{at(kNaN, 0), at(0, kNaN), at(std::numeric_limits<double>::infinity(), 0)};
  const std::vector<Point> samples{{0, 0}, {1, 1}, {1e6, -1e6}};
  for (const StrokeView& stroke : {outlineStroke(points, 8), nibStroke(points, 8)}) {
    EXPECT_FALSE(pathHits(stroke, samples, 1e9));
    for (const Point& s : samples) EXPECT_FALSE(hitsAt(stroke, s.x, s.y, 1e9));
  }
  const std::vector<StrokeSample> lone{at(kNaN, kNaN)};
  EXPECT_FALSE(hitsAt(outlineStroke(lone, 8), 0, 0, 1e9));
}

TEST(EraserHits, NothingToTestNeverHits) {
  const std::vector<StrokeSample> points{at(0, 0), at(10, 0)};
  EXPECT_FALSE(pathHits(outlineStroke(points, 2), {}));
  const std::vector<StrokeSample> none;
  EXPECT_FALSE(pathHits(outlineStroke(none, 2), {{0, 0}}));
  EXPECT_FALSE(hitsAt(outlineStroke(none, 2), 0, 0));
  EXPECT_FALSE(hitsAt(nibStroke(none, 2), 0, 0));
}

// A vertical stroke from (0, 0) to (0, 400) with samples 200 apart: far
// more than any reach, so a swipe across its middle is far from all ends.
std::vector<StrokeSample> verticalLine(PointerType pointerType) {
  std::vector<StrokeSample> points;
  for (double y : {0, 200, 400}) {
    StrokeSample s = at(0, y);
    s.pointerType = pointerType;
    s.tiltX = 40;
    s.tiltY = -20;
    points.push_back(s);
  }
  return points;
}

// Each stroke below is tested with the eraser radius that makes its reach,
// the distance from the centre line that still erases, exactly this.
constexpr double kReach = 30;
constexpr double kInf = std::numeric_limits<double>::infinity();

struct PathCase {
  const char* name;
  std::vector<Point> samples;
  bool hits;
};

const PathCase kPathCases[] = {
    {"two samples crossing the line", {{-200, 100}, {200, 100}}, true},
    {"two samples crossing it at a slant", {{-150, 250}, {150, 310}}, true},
    {"two samples crossing it through one of its samples", {{-200, 200}, {200, 200}}, true},
    {"the middle move of a longer path crosses", {{-200, -200}, {-200, 110}, {200, 90}, {200, 600}}, true},
    // Only the line's end is near the eraser's move, far from both samples.
    {"passing the end just within reach", {{-200, -29.95}, {200, -29.95}}, true},
    {"passing the end just beyond reach", {{-200, -30.05}, {200, -30.05}}, false},
    {"parallel, just within reach", {{29.95, -100}, {29.95, 500}}, true},
    {"parallel, just beyond reach", {{30.05, -100}, {30.05, 500}}, false},
    {"collinear, over the whole line", {{0, -100}, {0, 500}}, true},
    {"collinear, ending just within reach of its end", {{0, 429.95}, {0, 800}}, true},
    {"collinear, ending just beyond reach of its end", {{0, 430.05}, {0, 800}}, false},
    {"one sample just within reach", {{29.95, 100}}, true},
    {"one sample just beyond reach", {{30.05, 100}}, false},
    {"the same sample twice, beyond reach", {{30.05, 100}, {30.05, 100}}, false},
    // A sample off the page breaks the path: its neighbours are not joined...
    {"a NaN sample between two across the line", {{-200, 100}, {kNaN, 100}, {200, 100}}, false},
    {"a NaN end", {{-200, 100}, {200, kNaN}}, false},
    {"infinite ends across the line", {{-kInf, 100}, {kInf, 100}}, false},
    {"only NaN", {{kNaN, kNaN}, {kNaN, 0}}, false},
    // ...while the samples on the page still erase as circles.
    {"a sample within reach after a NaN one", {{kNaN, 0}, {29.95, 100}}, true},
};

TEST(EraserPath, SegmentsBetweenSamplesErase) {
  const std::vector<StrokeSample> points = verticalLine(PointerType::Mouse);
  const std::vector<StrokeSample> penPoints = verticalLine(PointerType::Pen);
  StrokeView fountain = nibStroke(penPoints, 8);
  fountain.brush = BrushKind::Fountain;
  fountain.brushVersion = 2;
  StrokeView pencil = nibStroke(penPoints, 6);
  pencil.brush = BrushKind::Pencil;
  pencil.brushVersion = 2;
  const auto nibReach = [](const StrokeView& stroke) {
    const Nib nib = getBrushNib(stroke.points[0], stroke);
    return std::max(nib.rx, nib.ry);
  };
  const struct {
    const char* name;
    StrokeView stroke;
    double strokeReach;  // beyond the eraser's radius
  } strokes[] = {
      {"outline", outlineStroke(points, 2), 2},
      {"outline, size 12", outlineStroke(points, 12), 6},
      {"fountain", fountain, nibReach(fountain)},
      {"pencil", pencil, nibReach(pencil)},
  };
  for (const auto& s : strokes) {
    const double radius = kReach - s.strokeReach;
    for (const PathCase& c : kPathCases) {
      EXPECT_EQ(pathHits(s.stroke, c.samples, radius), c.hits) << s.name << ": " << c.name;
      // A lone sample is the circle it always was.
      if (c.samples.size() == 1) {
        EXPECT_EQ(hitsAt(s.stroke, c.samples[0].x, c.samples[0].y, radius), c.hits) << s.name << ": " << c.name;
      }
    }
  }
}

TEST(EraserPath, CollinearSegmentsApartOnlyTouchWithinReach) {
  // On one diagonal line, 22 apart: beyond the reach of 18.8, though their
  // boxes lie only 15.6 apart on each axis.
  const std::vector<StrokeSample> points{at(0, 0), at(100, 100)};
  const StrokeView stroke = outlineStroke(points, 2);
  const double gap = 22 / std::sqrt(2.0);
  EXPECT_FALSE(pathHits(stroke, {{100 + gap, 100 + gap}, {300, 300}}));
  EXPECT_FALSE(pathHits(stroke, {{-300, -300}, {-gap, -gap}}));
  const double within = 18.7 / std::sqrt(2.0);
  EXPECT_TRUE(pathHits(stroke, {{100 + within, 100 + within}, {300, 300}}));
}

TEST(EraserHits, BatchBoundsRejectBeforeAnySampleIsTested) {
  const std::vector<StrokeSample> points{at(0, 0), at(100, 0)};
  const std::vector<Point> onTheLine{{50, 0}};
  const StrokeView stroke = outlineStroke(points, 2);
  const Bounds centre = getStrokeCenterlineBounds(points);
  // Bounds that the caller computed for the batch are trusted: a batch
  // said to lie beyond the margin is not looked at.
  const double margin = kDefaultEraserRadius + 4;  // ρ + max(4, size)
  const Bounds justBeyond{-10, margin + 0.1, 10, margin + 5};
  const Bounds justWithin{-10, margin - 0.1, 10, margin + 5};
  EXPECT_FALSE(strokeIntersectsEraserPath(stroke, centre, onTheLine, kDefaultEraserRadius, justBeyond));
  EXPECT_TRUE(strokeIntersectsEraserPath(stroke, centre, onTheLine, kDefaultEraserRadius, justWithin));
  // Nib strokes get three times their size as margin.
  const StrokeView nib = nibStroke(points, 10);
  const double nibMargin = kDefaultEraserRadius + 30;
  const Bounds nibBeyond{nibMargin + 100.1, -5, nibMargin + 120, 5};
  const Bounds nibWithin{nibMargin + 99.9, -5, nibMargin + 120, 5};
  EXPECT_FALSE(strokeIntersectsEraserPath(nib, centre, onTheLine, kDefaultEraserRadius, nibBeyond));
  EXPECT_TRUE(strokeIntersectsEraserPath(nib, centre, onTheLine, kDefaultEraserRadius, nibWithin));
}

TEST(EraserHits, OutlineCircleTestTrustsTheCachedBounds) {
  // The per-sample rejection uses the cached centre-line bounds grown by
  // ρ + max(4, size); stale bounds far away reject even a sample on the line.
  const std::vector<StrokeSample> points{at(0, 0), at(100, 0)};
  const StrokeView stroke = outlineStroke(points, 2);
  const Bounds stale{1000, 1000, 1100, 1000};
  EXPECT_FALSE(strokeIntersectsCircle(stroke, stale, 50, 0, kDefaultEraserRadius));
  // Without finite bounds the segments decide.
  const double inf = std::numeric_limits<double>::infinity();
  const Bounds unknown{inf, inf, -inf, -inf};
  EXPECT_TRUE(strokeIntersectsCircle(stroke, unknown, 50, 0, kDefaultEraserRadius));
}

TEST(EraserHits, HugeCoordinatesDoNotHitOrCrash) {
  const std::vector<StrokeSample> points{at(1e300, 1e300), at(-1e300, -1e300), at(1e308, -1e308)};
  const StrokeView stroke = outlineStroke(points, 2);
  EXPECT_FALSE(hitsAt(stroke, 0, 5e299));
  EXPECT_FALSE(hitsAt(nibStroke(points, 2), 1, 1e300));
  EXPECT_FALSE(pathHits(stroke, {{kNaN, 0}, {0, kNaN}}));
}

}  // namespace
}  // namespace quillex
