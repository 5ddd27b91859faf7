/*
 * Checks the perfect-freehand engine for round-brush strokes from input to path text.
 * preparePerfectFreehandInput turns raw pointer samples, or the stored stroke samples when there
 * are none, into input points. In doing so it applies release rules, clamps pressures and drops
 * unusable positions. shouldSimulatePressure decides from those prepared points whether pressure
 * is simulated. getPerfectFreehandConfig picks the engine's numbers from size, ink mode and the
 * two pressure flags. getPerfectFreehandOutline and getPerfectFreehandPathData then build the
 * outline and its rounded quadratic text. Helpers build straight horizontal pen lines and check
 * outline points against a round-ended band of known half-width.
 */
#include "quillex/perfect_freehand.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quillex {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Short aliases keep each table row on one line.
constexpr PointerType kPen = PointerType::Pen;
constexpr PointerType kMouse = PointerType::Mouse;
constexpr PointerType kTouch = PointerType::Touch;

// Every sample has time 0 and defaults to a pen move, so the tables name only Down, Up or Cancel
// phases and other pointer types.
RawSample sample(double x, double y, double pressure, PointerType type = kPen, Phase phase = Phase::Move) {
  RawSample s;
  s.x = x;
  s.y = y;
  s.pressure = pressure;
  s.pointerType = type;
  s.phase = phase;
  s.time = 0;
  return s;
}

// A committed round-brush stroke as the board writes it.
StrokeView roundStroke(std::span<const RawSample> raw, double size = 4) {
  // Round brush, pen style and the engine flag together make a stroke this engine draws. Later
  // tests change one of them and expect empty text.
  StrokeView stroke;
  stroke.rawPoints = raw;
  stroke.size = size;
  stroke.style = StrokeStyle::Pen;
  stroke.brush = BrushKind::Round;
  stroke.perfectFreehandEngine = true;
  stroke.inkMode = InkModeId::Smooth;
  return stroke;
}

// Pen samples along y = 0 from x = 0 to x = `to`, one unit apart; the first
// has pressure `first`, the others `rest`.
std::vector<RawSample> horizontalLine(int to, double first, double rest) {
  // horizontalLine(60, 0.5, p) gives 61 samples at x = 0 to 60; only the first is a Down.
  std::vector<RawSample> raw;
  for (int x = 0; x <= to; ++x)
    raw.push_back(sample(x, 0, x == 0 ? first : rest, kPen, x == 0 ? Phase::Down : Phase::Move));
  return raw;
}

// The parameter is clamped to [0, 1], so points beyond an end are measured to that endpoint. With
// a = (0, 0) and b = (10, 0), point (5, 3) gives t = 0.5 and distance 3, and point (12, 0) gives t
// = 1 and distance 2.
double distanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// A constant-width stroke from a to b: every outline point lies on the edge
// of the band of that half width, or on the round cap circle at either end
// (the end cap sweeps more than a half turn, partly inside the band), and
// nothing sticks out.
void expectOnRoundedBand(const std::vector<Point>& outline, Point a, Point b, double radius, double tolerance) {
  // Each point gets two checks: it lies no further than radius + tolerance from the segment, and
  // the smallest of its three distance errors is under the tolerance.
  for (const Point& p : outline) {
    const double band = distanceToSegment(p, a, b);
    EXPECT_LE(band, radius + tolerance) << p.x << " " << p.y;
    const double off = std::min({std::fabs(band - radius), std::fabs(std::hypot(p.x - a.x, p.y - a.y) - radius),
                                 std::fabs(std::hypot(p.x - b.x, p.y - b.y) - radius)});
    EXPECT_LT(off, tolerance) << p.x << " " << p.y;
  }
}

bool hasNonFiniteText(const std::string& path) {
  std::string lower(path);
  // Lowercasing first lets two searches catch nan, NaN, inf and Infinity in any case.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

// In these rows a release becomes a last point that takes the previous point's pressure, not its
// own. A release is an Up, a Cancel, or without either a final sample at pressure 0. It adds
// nothing when it sits on the last move, as 4.005 does beside 4. A lone zero-pressure sample keeps
// its 0, and a mouse tap reduces to its down point. Pressures are clamped to [0, 1], NaN becomes
// 0.5, and samples with a non-finite x or y are dropped.
TEST(PerfectFreehandInput, ReleaseAndPressureTable) {
  struct Case {
    const char* name;
    std::vector<RawSample> raw;
    std::vector<FreehandInputPoint> expected;
  };
  const Case cases[] = {
      {"an up sample away from the last move ends the stroke there, without its zero pressure",
       {sample(0, 0, 0.3, kPen, Phase::Down), sample(4, 0, 0.6), sample(9, 1, 0, kPen, Phase::Up)},
       {{0, 0, 0.3, kPen}, {4, 0, 0.6, kPen}, {9, 1, 0.6, kPen}}},
      {"an up sample on the last move adds nothing",
       {sample(0, 0, 0.3, kPen, Phase::Down), sample(4, 0, 0.6), sample(4.005, 0, 0, kPen, Phase::Up)},
       {{0, 0, 0.3, kPen}, {4, 0, 0.6, kPen}}},
      {"a cancel sample is a release like up",
       {sample(0, 0, 0.4, kTouch, Phase::Down), sample(5, 0, 0.6, kTouch), sample(7, 0, 0.5, kTouch, Phase::Cancel)},
       {{0, 0, 0.4, kTouch}, {5, 0, 0.6, kTouch}, {7, 0, 0.6, kTouch}}},
      {"without an up sample a last sample at pressure 0 is the release",
       {sample(0, 0, 0.4, kPen, Phase::Down), sample(5, 0, 0.6), sample(10, 2, 0)},
       {{0, 0, 0.4, kPen}, {5, 0, 0.6, kPen}, {10, 2, 0.6, kPen}}},
      {"a lone sample at pressure 0 is kept", {sample(2, 2, 0)}, {{2, 2, 0, kPen}}},
      {"a mouse tap leaves one point",
       {sample(5, 5, 0.5, kMouse, Phase::Down), sample(5, 5, 0, kMouse, Phase::Up)},
       {{5, 5, 0.5, kMouse}}},
      {"pressures are clamped, unknown ones are 0.5, unusable positions are dropped",
       {sample(0, 0, 1.4, kPen, Phase::Down), sample(kNaN, 3, 0.5), sample(2, kInf, 0.5), sample(3, 0, -0.2),
        sample(4, 0, kNaN)},
       {{0, 0, 1, kPen}, {3, 0, 0, kPen}, {4, 0, 0.5, kPen}}},
  };
  for (const Case& c : cases) {
    const std::vector<FreehandInputPoint> got = preparePerfectFreehandInput(roundStroke(c.raw));
    // Sizes and then every field are compared exactly, since preparation only copies, clamps or
    // substitutes values.
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x, c.expected[i].x) << c.name << " #" << i;
      EXPECT_EQ(got[i].y, c.expected[i].y) << c.name << " #" << i;
      EXPECT_EQ(got[i].pressure, c.expected[i].pressure) << c.name << " #" << i;
      EXPECT_EQ(got[i].pointerType, c.expected[i].pointerType) << c.name << " #" << i;
    }
  }
}

// Empty raw input falls back to stroke.points, and the same release rule then applies to their
// final zero-pressure point.
TEST(PerfectFreehandInput, UsesStrokeSamplesWhenThereAreNoRawSamples) {
  std::vector<StrokeSample> points(3);
  points[0].x = 1, points[0].pressure = 0.7, points[0].pointerType = kPen;
  points[1].x = 6, points[1].pressure = 0.8, points[1].pointerType = kPen;
  points[2].x = 9, points[2].y = 3, points[2].pressure = 0, points[2].pointerType = kPen;
  StrokeView stroke = roundStroke({});
  stroke.points = points;
  const std::vector<FreehandInputPoint> got = preparePerfectFreehandInput(stroke);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].x, 1);
  EXPECT_EQ(got[1].pressure, 0.8);
  EXPECT_EQ(got[2].x, 9);
  EXPECT_EQ(got[2].y, 3);
  EXPECT_EQ(got[2].pressure, 0.8);  // the lift keeps the pressure before it
}

// Switching pressure off means no simulation in any row. With it on, the mouse and touch rows
// simulate. A pen simulates only when every prepared pressure is 0 or 1, or when there are no
// samples at all. One in-between value, or NaN read as 0.5, counts as real pen pressure.
TEST(PerfectFreehandSimulation, DecisionTable) {
  struct Case {
    const char* name;
    PointerType type;
    std::vector<double> pressures;
    bool pressureEnabled;
    bool simulated;
  };
  const Case cases[] = {
      {"mouse", kMouse, {0.5, 0.5, 0.5}, true, true},
      {"touch with varying pressure", kTouch, {0.3, 0.7, 0.6}, true, true},
      {"pen with real pressure", kPen, {0.3, 0.7, 0.6}, true, false},
      {"pen with one real pressure among 1s", kPen, {1, 0.4, 1}, true, false},
      {"pen reporting only 1", kPen, {1, 1, 1}, true, true},
      {"pen reporting only 0 and 1", kPen, {0, 1, 1}, true, true},
      {"pen reporting only 0", kPen, {0, 0, 0}, true, true},
      {"pen without numeric pressure counts as 0.5", kPen, {kNaN, kNaN}, true, false},
      {"pressure switched off", kPen, {0.3, 0.7, 0.6}, false, false},
      {"pressure switched off, mouse", kMouse, {0.5, 0.5}, false, false},
      {"no samples", kPen, {}, true, true},
      {"no samples, pressure off", kPen, {}, false, false},
  };
  for (const Case& c : cases) {
    std::vector<RawSample> raw;
    // Samples are 3 units apart and all moves. A final zero-pressure sample still acts as the
    // release, which is why {0, 0, 0} prepares to pressures that are all 0.
    for (std::size_t i = 0; i < c.pressures.size(); ++i) raw.push_back(sample(3.0 * i, 0, c.pressures[i], c.type));
    StrokeView stroke = roundStroke(raw);
    stroke.pressureEnabled = c.pressureEnabled;
    EXPECT_EQ(shouldSimulatePressure(stroke, preparePerfectFreehandInput(stroke)), c.simulated) << c.name;
  }
}

// The Up sample lies away from (5, 0), so it becomes a third point but takes pressure 1 from the
// one before. The prepared pressures are therefore 1, 1, 1, and pressure is simulated.
TEST(PerfectFreehandSimulation, LooksAtPreparedPointsNotTheReleaseSample) {
  // The only in-between pressure is on the up sample, which is not drawn.
  const std::vector<RawSample> raw = {sample(0, 0, 1, kPen, Phase::Down), sample(5, 0, 1),
                                      sample(9, 0, 0.5, kPen, Phase::Up)};
  const StrokeView stroke = roundStroke(raw);
  EXPECT_TRUE(shouldSimulatePressure(stroke, preparePerfectFreehandInput(stroke)));
}

// In these rows size is the stroke size × 0.97, with NaN or 0 read as 2 and anything below 0.5,
// negatives included, raised to 0.5. Turning pressure off zeroes the 0.52 value. Smooth, Raw and
// Board modes each pick their own pair of numbers, and Unknown matches Board. One flag follows
// complete, and the other is set only when both pressure and simulation are on.
TEST(PerfectFreehandConfig, SizeThinningAndModeTable) {
  struct Case {
    double size;
    InkModeId mode;
    bool pressureEnabled;
    bool simulate;
    bool complete;
    PerfectFreehandConfig expected;
  };
  const Case cases[] = {
      {4, InkModeId::Smooth, true, true, true, {4 * 0.97, 0.52, 0.65, 0.55, true, true}},
      {kNaN, InkModeId::Raw, true, false, false, {2 * 0.97, 0.52, 0.35, 0, false, false}},
      {0, InkModeId::Board, true, true, true, {2 * 0.97, 0.52, 0.5, 0.35, true, true}},
      {0.2, InkModeId::Unknown, true, true, true, {0.5 * 0.97, 0.52, 0.5, 0.35, true, true}},
      {-3, InkModeId::Smooth, true, true, true, {0.5 * 0.97, 0.52, 0.65, 0.55, true, true}},
      {8, InkModeId::Smooth, false, true, true, {8 * 0.97, 0, 0.65, 0.55, false, true}},
  };
  for (const Case& c : cases) {
    StrokeView stroke = roundStroke({}, c.size);
    stroke.inkMode = c.mode;
    const PerfectFreehandConfig got = getPerfectFreehandConfig(stroke, c.complete, c.pressureEnabled, c.simulate);
    // Size is compared with a tolerance because it is a product with 0.97; every other field must
    // match exactly.
    EXPECT_DOUBLE_EQ(got.size, c.expected.size) << c.size;
    EXPECT_EQ(got.thinning, c.expected.thinning) << c.size;
    EXPECT_EQ(got.smoothing, c.expected.smoothing) << c.size;
    EXPECT_EQ(got.streamline, c.expected.streamline) << c.size;
    EXPECT_EQ(got.simulatePressure, c.expected.simulatePressure) << c.size;
    EXPECT_EQ(got.last, c.expected.last) << c.size;
  }
}

// With real pressure the half-width is size × 0.97 × (0.24 + 0.52 × p). At size 4 that is 0.9312,
// 1.94 and 2.9488 for p = 0, 0.5 and 1.
TEST(PerfectFreehandOutline, HalfWidthFollowsRealPenPressure) {
  struct Case {
    double pressure;
    double widthFactor;  // half width in units of size x 0.97
  };
  const Case cases[] = {{0, 0.24}, {0.5, 0.5}, {1, 0.76}};
  for (const Case& c : cases) {
    // The first sample at 0.5 marks the stroke as real pen pressure even when
    // the rest reports only 0 or 1.
    const std::vector<RawSample> raw = horizontalLine(60, 0.5, c.pressure);
    StrokeView stroke = roundStroke(raw, 4);
    stroke.inkMode = InkModeId::Raw;  // no streamline: stroke points sit on the samples
    const double expected = 4 * 0.97 * c.widthFactor;
    const std::vector<Point> outline = getPerfectFreehandOutline(stroke, true);
    int sides = 0;
    int cap = 0;
    for (const Point& p : outline) {
      // Points between x = 10 and 50 are far from both caps and so lie on the straight sides.
      // Points beyond x = 60 can only be on the end cap.
      if (p.x >= 10 && p.x <= 50) {
        EXPECT_NEAR(std::fabs(p.y), expected, 1e-9) << c.pressure << " at x " << p.x;
        ++sides;
      } else if (p.x > 60) {
        EXPECT_NEAR(std::hypot(p.x - 60, p.y), expected, 1e-9) << c.pressure << " end cap";
        ++cap;
      }
    }
    EXPECT_GE(sides, 20) << c.pressure;
    EXPECT_GE(cap, 10) << c.pressure;
  }
}

TEST(PerfectFreehandOutline, PressureSwitchOffDrawsConstantWidth) {
  std::vector<RawSample> raw;
  // Pressure steps through 0.1 + 0.8 × k / 6 for k = 0 … 6 and repeats every seven samples. With
  // pressure off every point must still sit on the band of half-width 1.94.
  for (int x = 0; x <= 60; ++x) raw.push_back(sample(x, 0, 0.1 + 0.8 * (x % 7) / 6.0));
  StrokeView stroke = roundStroke(raw, 4);
  stroke.pressureEnabled = false;
  const double radius = 4 * 0.97 / 2;
  const std::vector<Point> outline = getPerfectFreehandOutline(stroke, true);
  ASSERT_GT(outline.size(), 40u);
  expectOnRoundedBand(outline, {0, 0}, {60, 0}, radius, 1e-9);

  // The same stroke with pressure on changes width along the way.
  stroke.pressureEnabled = true;
  double widest = 0;
  double narrowest = kInf;
  for (const Point& p : getPerfectFreehandOutline(stroke, true)) {
    if (p.x < 10 || p.x > 50) continue;
    widest = std::max(widest, std::fabs(p.y));
    narrowest = std::min(narrowest, std::fabs(p.y));
  }
  EXPECT_GT(widest - narrowest, 0.5);
}

// Out to x = 30 and back along the same line with constant width. The whole outline must stay
// within the band from 0 to 30, and the turn must reach past 30 + 0.99 × 1.94 ≈ 31.92, so it goes
// round the end point.
TEST(PerfectFreehandOutline, HairpinTurnIsRoundedNotSpiked) {
  std::vector<RawSample> raw;
  for (int x = 0; x <= 30; ++x) raw.push_back(sample(x, 0, 0.5));
  for (int x = 29; x >= 0; --x) raw.push_back(sample(x, 0, 0.5));
  StrokeView stroke = roundStroke(raw, 4);
  stroke.inkMode = InkModeId::Raw;
  stroke.pressureEnabled = false;
  const double radius = 4 * 0.97 / 2;
  const std::vector<Point> outline = getPerfectFreehandOutline(stroke, true);
  // Both ends are at the origin; the turn is the round end at x = 30.
  expectOnRoundedBand(outline, {0, 0}, {30, 0}, radius, 1e-6);
  double furthest = 0;
  for (const Point& p : outline) furthest = std::max(furthest, p.x);
  EXPECT_GT(furthest, 30 + 0.99 * radius);  // the turn goes round the point
}

// Board mode follows the last jump from 50 to 80 with a lag. The committed outline reaches between
// 81.92 and 81.94, while the live one stays below 79.
TEST(PerfectFreehandOutline, InProgressStrokeLagsUntilCommitted) {
  // A quick last move: the live stroke follows it with a lag, the committed
  // stroke ends on it.
  std::vector<RawSample> raw = horizontalLine(50, 0.5, 0.5);
  raw.push_back(sample(80, 0, 0.5));
  StrokeView stroke = roundStroke(raw, 4);
  stroke.inkMode = InkModeId::Board;
  const auto maxX = [](const std::vector<Point>& outline) {
    double m = -kInf;
    for (const Point& p : outline) m = std::max(m, p.x);
    return m;
  };
  const double radius = 4 * 0.97 / 2;
  const double committed = maxX(getPerfectFreehandOutline(stroke, true));
  EXPECT_GT(committed, 80 + 0.99 * radius);
  EXPECT_LE(committed, 80 + radius + 1e-9);
  EXPECT_LT(maxX(getPerfectFreehandOutline(stroke, false)), 79);

  // Drawn in progress up to a release at the latest sample (as if the pen
  // lifted there now), it ends on it exactly as the committed stroke does.
  std::vector<RawSample> released = raw;
  // An Up at the latest position adds no point, yet it lets the live outline match the committed
  // one point for point.
  released.push_back(sample(80, 0, 0.5, kPen, Phase::Up));
  StrokeView lifted = roundStroke(released, 4);
  lifted.inkMode = stroke.inkMode;
  const std::vector<Point> live = getPerfectFreehandOutline(lifted, false);
  const std::vector<Point> whole = getPerfectFreehandOutline(stroke, true);
  ASSERT_EQ(live.size(), whole.size());
  for (std::size_t i = 0; i < live.size(); ++i) {
    EXPECT_EQ(live[i].x, whole[i].x) << i;
    EXPECT_EQ(live[i].y, whole[i].y) << i;
  }
}

// The Up at the same spot is dropped, leaving one point. The outline must stay within 4 of (10.5,
// 20.5) and span more than 2 on each axis, and the text runs from M to a closing " Z".
TEST(PerfectFreehandOutline, MouseTapDrawsSmallRoundBlob) {
  const std::vector<RawSample> raw = {sample(10, 20, 0.5, kMouse, Phase::Down), sample(10, 20, 0, kMouse, Phase::Up)};
  const StrokeView stroke = roundStroke(raw, 4);
  ASSERT_EQ(preparePerfectFreehandInput(stroke).size(), 1u);
  const std::vector<Point> outline = getPerfectFreehandOutline(stroke, true);
  // One point each side, a 29-point end cap and a 13-point start cap.
  EXPECT_EQ(outline.size(), 44u);
  double minX = kInf, maxX = -kInf, minY = kInf, maxY = -kInf;
  for (const Point& p : outline) {
    EXPECT_LT(std::hypot(p.x - 10.5, p.y - 20.5), 4);
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  EXPECT_GT(maxX - minX, 2);
  EXPECT_GT(maxY - minY, 2);
  const std::string path = getPerfectFreehandPathData(stroke, true);
  EXPECT_EQ(path.rfind("M", 0), 0u);
  EXPECT_EQ(path.substr(path.size() - 2), " Z");
}

TEST(PerfectFreehandOutline, TwoSampleLineIsFilledInAtMiddlePressure) {
  // Two samples alone would leave no side points between them; the points
  // filled in carry no pressure, so everything after the start is drawn at
  // the middle pressure.
  const std::vector<RawSample> raw = {sample(0, 0, 0.9, kPen, Phase::Down), sample(20, 0, 0.9)};
  // Raw mode with only two samples 20 apart. The sides between x = 4 and 16 must sit at 1.94, the
  // middle-pressure half-width, even though both samples report 0.9.
  StrokeView stroke = roundStroke(raw, 4);
  stroke.inkMode = InkModeId::Raw;
  const double middle = 4 * 0.97 / 2;
  int sides = 0;
  int cap = 0;
  for (const Point& p : getPerfectFreehandOutline(stroke, true)) {
    if (p.x >= 4 && p.x <= 16) {
      EXPECT_NEAR(std::fabs(p.y), middle, 1e-9) << p.x;
      ++sides;
    } else if (p.x > 20) {
      EXPECT_NEAR(std::hypot(p.x - 20, p.y), middle, 1e-9);
      ++cap;
    }
  }
  EXPECT_GE(sides, 4);
  EXPECT_GE(cap, 10);
}

// A pen that never moves prepares to one point after the Up is dropped. It gives a 13-point ring
// whose points all lie 1.94 from (5, 5).
TEST(PerfectFreehandOutline, PenHeldStillDrawsRoundDot) {
  const std::vector<RawSample> raw = {sample(5, 5, 0.5, kPen, Phase::Down), sample(5, 5, 0.5),
                                      sample(5, 5, 0, kPen, Phase::Up)};
  const std::vector<Point> outline = getPerfectFreehandOutline(roundStroke(raw, 4), true);
  ASSERT_EQ(outline.size(), 13u);
  for (const Point& p : outline) EXPECT_NEAR(std::hypot(p.x - 5, p.y - 5), 4 * 0.97 / 2, 1e-9);
}

// Fewer than three points write nothing. From three on, the text opens with M at the first point,
// and each inner point becomes a Q control ending at its midpoint with the next one. For example,
// (1.2346, 2.25) and (2.5, 3.333333) end at 1.867 2.792. Unlike the native writer it has no final
// L, rounds to thousandths, prints −0.0004 as 0, and puts no space after a command letter.
TEST(PerfectFreehandPath, QuadraticTextTable) {
  struct Case {
    std::vector<Point> outline;
    const char* expected;
  };
  const Case cases[] = {
      {{}, ""},
      {{{1, 2}}, ""},
      {{{1, 2}, {3, 4}}, ""},
      {{{0, 0}, {1, 2}, {3, 4}}, "M0 0 Q1 2 2 3 Z"},
      {{{0.0004, -0.0004}, {1.2346, 2.25}, {2.5, 3.333333}, {-1, 40.0}},
       "M0 0 Q1.235 2.25 1.867 2.792 Q2.5 3.333 0.75 21.667 Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(getFreehandOutlinePathData(c.outline), c.expected);
}

// Clearing the engine flag, a fountain brush and marker style each give empty text. So does an
// empty stroke, complete or live, while the unchanged stroke draws.
TEST(PerfectFreehandPath, OtherEnginesAndEmptyStrokesDrawNothing) {
  const std::vector<RawSample> raw = horizontalLine(20, 0.5, 0.5);
  StrokeView native = roundStroke(raw);
  native.perfectFreehandEngine = false;
  EXPECT_FALSE(isPerfectFreehandStroke(native));
  EXPECT_EQ(getPerfectFreehandPathData(native, true), "");
  StrokeView fountain = roundStroke(raw);
  fountain.brush = BrushKind::Fountain;
  EXPECT_EQ(getPerfectFreehandPathData(fountain, true), "");
  StrokeView marker = roundStroke(raw);
  marker.style = StrokeStyle::Marker;
  EXPECT_EQ(getPerfectFreehandPathData(marker, true), "");
  EXPECT_EQ(getPerfectFreehandPathData(roundStroke({}), true), "");
  EXPECT_TRUE(getPerfectFreehandOutline(roundStroke({}), false).empty());
  EXPECT_NE(getPerfectFreehandPathData(roundStroke(raw), true), "");
}

TEST(PerfectFreehandPath, BadInputNeverWritesNanOrInfinity) {
  const double big = 1e300;
  const double max = std::numeric_limits<double>::max();
  struct Case {
    const char* name;
    std::vector<RawSample> raw;
    double size;
    bool draws;
  };
  // Each bad stroke, drawn both complete and live, must give finite points and text with no NaN or
  // infinity. Rows marked draws must also give non-empty text; the others may give empty text.
  std::vector<Case> cases = {
      {"no usable position", {sample(kNaN, 1, 0.5), sample(2, kNaN, 0.5), sample(kInf, 3, 0.5)}, 4, false},
      {"unknown pressures and size",
       {sample(0, 0, kNaN), sample(kNaN, kNaN, kNaN), sample(5, 5, kNaN), sample(9, 2, -kInf)},
       kNaN,
       true},
      {"huge coordinates", {}, 4, true},
      {"coordinates at the edge of the doubles",
       {sample(max, -max, 0.5), sample(-max, max, 0.3), sample(max, max, 0.7), sample(-max, -max, 0)},
       4,
       false},
      {"huge size", {sample(0, 0, 0.5), sample(10, 0, 0.5), sample(20, 5, 0.5)}, 1e300, false},
      {"infinite size", {sample(0, 0, 0.5), sample(10, 0, 0.5)}, kInf, false},
  };
  // Case 2 is filled here: 40 samples near 1e300 stepping by 1e298 and −3e297, so that the square
  // of a single step already exceeds the largest double.
  for (int i = 0; i < 40; ++i) cases[2].raw.push_back(sample(big + i * 1e298, big - i * 3e297, 0.4 + 0.01 * i));

  for (const Case& c : cases) {
    for (const bool complete : {true, false}) {
      const StrokeView stroke = roundStroke(c.raw, c.size);
      const std::vector<Point> outline = getPerfectFreehandOutline(stroke, complete);
      for (const Point& p : outline) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c.name;
      const std::string path = getPerfectFreehandPathData(stroke, complete);
      EXPECT_FALSE(hasNonFiniteText(path)) << c.name << ": " << path.substr(0, 200);
      if (c.draws) {
        EXPECT_FALSE(path.empty()) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace quillex
