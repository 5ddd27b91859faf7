/*
 * Google Test checks for the brush layer: the brush table and profile values, which strokes get a
 * nib or texture, the nib ellipse a sample yields under pressure, tilt, version and nib scale, the
 * ellipse support point, the graphite grain tile, the fountain terminal, exact path text, and the
 * incremental BrushPathBuilder. sampleAt and strokeOf build samples and stroke views with
 * defaults; wavyStroke builds a 40-sample pen stroke with a lost, a repeated and a pressureless
 * sample. Most tests use buildBrushPath as the reference, and the last feeds infinities, NaN and
 * extreme sizes.
 */
#include "quillex/brush.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace quillex {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kMax = std::numeric_limits<double>::max();

// Defaults: mouse pointer, half pressure, no tilt.
StrokeSample sampleAt(double x, double y, double pressure = 0.5, PointerType type = PointerType::Mouse,
                      double tiltX = 0, double tiltY = 0) {
  StrokeSample s;
  s.x = x;
  s.y = y;
  s.pressure = pressure;
  s.pointerType = type;
  s.tiltX = tiltX;
  s.tiltY = tiltY;
  return s;
}

// The view only borrows points, so the samples must outlive it.
StrokeView strokeOf(BrushKind brush, double version, double size, std::span<const StrokeSample> points = {}) {
  StrokeView t;
  t.brush = brush;
  t.brushVersion = version;
  t.size = size;
  t.points = points;
  return t;
}

// Path text may only hold commands, separators and plain or exponent numbers.
bool isCleanPathText(const std::string& path) {
  // Any letter outside M, A, L, Z and e fails, so text such as nan or inf is caught.
  for (char c : path)
    if (std::string_view("0123456789.-+e MALZ").find(c) == std::string_view::npos) return false;
  return true;
}

TEST(Brush, TablesAndPredicates) {
  const auto& list = brushes();
  EXPECT_EQ(list[0].key, "round");
  EXPECT_EQ(list[1].key, "fountain");
  EXPECT_EQ(list[2].key, "pencil");
  EXPECT_EQ(list[3].key, "marker");
  EXPECT_EQ(list[3].kind, BrushKind::Marker);

  EXPECT_DOUBLE_EQ(getBrushProfile(BrushKind::Round).perfectFreehandSizeMultiplier, 0.97);
  EXPECT_DOUBLE_EQ(getBrushProfile(BrushKind::Fountain).perfectFreehandSizeMultiplier, 1);
  EXPECT_DOUBLE_EQ(getBrushProfile(BrushKind::Pencil).perfectFreehandThinning, 0.52);
  // Other has no profile of its own and falls back to round's values.
  EXPECT_DOUBLE_EQ(getBrushProfile(BrushKind::Other).perfectFreehandSizeMultiplier, 0.97);  // round's

  struct Case {
    BrushKind brush;
    double version;
    bool nib;
    bool textured;
  };
  // Version and brush both decide: pencil at version 0.5 has no nib, a NaN version has none, and
  // marker or Other never has one.
  const Case cases[] = {
      {BrushKind::Fountain, 1, true, false}, {BrushKind::Round, 2, true, false},
      {BrushKind::Pencil, 1, true, true},    {BrushKind::Pencil, 0.5, false, false},
      {BrushKind::Marker, 2, false, false},  {BrushKind::Other, 2, false, false},
      {BrushKind::None, 2, false, false},    {BrushKind::Fountain, kNaN, false, false},
  };
  for (const Case& c : cases) {
    const StrokeView t = strokeOf(c.brush, c.version, 4);
    EXPECT_EQ(hasBrushNib(t), c.nib) << static_cast<int>(c.brush) << " v" << c.version;
    EXPECT_EQ(isTexturedBrush(t), c.textured) << static_cast<int>(c.brush) << " v" << c.version;
  }
}

TEST(Nib, FollowsPressureTiltAndVersion) {
  struct Case {
    const char* name;
    BrushKind brush;
    double version;
    double size;
    StrokeSample sample;
    double rx, ry, angle;
  };
  // 0.055 is the nib scale the fountain terminal itself gets.
  StrokeSample terminalLike = sampleAt(0, 0);
  terminalLike.nibScale = 0.055;
  StrokeSample tinyScale = sampleAt(0, 0);
  tinyScale.nibScale = 0.001;
  const StrokeSample pen = sampleAt(0, 0, 0.5, PointerType::Pen);
  auto tilted = [&](double tx, double ty) { return sampleAt(0, 0, 0.5, PointerType::Pen, tx, ty); };
  // Size 4 everywhere unless stated: half-size b = 2.
  const Case cases[] = {
      {"v2 fountain mouse", BrushKind::Fountain, 2, 4, sampleAt(0, 0), 1.66, 0.5644, -kPi / 4},
      {"v2 fountain upright pen", BrushKind::Fountain, 2, 4, pen, 1.66, 0.5644, -kPi / 4},
      {"v2 fountain tilt 0.02 keeps axis", BrushKind::Fountain, 2, 4, tilted(1.5, 0), 1.669296, 0.561744, -kPi / 4},
      {"v2 fountain tilt just over", BrushKind::Fountain, 2, 4, tilted(1.6, 0), 1.66 * (1 + 0.28 * 1.6 / 75),
       1.66 * (0.34 - 0.08 * 1.6 / 75), 0},
      {"v2 fountain tilted pen", BrushKind::Fountain, 2, 4, tilted(45, 0), 1.93888, 0.48472, 0},
      {"v2 fountain touch ignores tilt", BrushKind::Fountain, 2, 4, sampleAt(0, 0, 0.5, PointerType::Touch, 60, 0),
       1.66, 0.5644, -kPi / 4},
      {"v2 fountain full pressure", BrushKind::Fountain, 2, 4, sampleAt(0, 0, 3), 2.68, 0.9112, -kPi / 4},
      {"v2 fountain no pressure", BrushKind::Fountain, 2, 4, sampleAt(0, 0, -1), 0.64, 0.2176, -kPi / 4},
      {"v2 fountain nib scale", BrushKind::Fountain, 2, 4, terminalLike, 0.0913, 0.031042, -kPi / 4},
      {"v2 fountain nib scale floor", BrushKind::Fountain, 2, 4, tinyScale, 0.0581, 0.019754, -kPi / 4},
      {"v2 round is a circle", BrushKind::Round, 2, 4, tilted(45, 30), 1.66, 1.66, 0},
      {"v2 pencil along tilt", BrushKind::Pencil, 2, 4, tilted(0, 75), 4.176, 0.6624, kPi / 2},
      {"v2 other brush as fountain", BrushKind::Other, 2, 4, sampleAt(0, 0), 1.66, 0.5644, -kPi / 4},
      {"v1 fountain mouse", BrushKind::Fountain, 1, 4, sampleAt(0, 0), 2, 0.92, -kPi / 4},
      {"v1 fountain ignores nib scale", BrushKind::Fountain, 1, 4, terminalLike, 2, 0.92, -kPi / 4},
      {"v1 pencil tilted left", BrushKind::Pencil, 1, 4, tilted(-45, 0), 3.74, 1.105, kPi},
      {"v1 round tilted up", BrushKind::Round, 1, 4, tilted(0, -75), 2.7, 1.6, -kPi / 2},
      {"v1 round mouse", BrushKind::Round, 1, 4, sampleAt(0, 0), 2, 2, -kPi / 4},
      {"missing size counts as 2", BrushKind::Fountain, 2, kNaN, sampleAt(0, 0), 0.83, 0.2822, -kPi / 4},
      {"size 0 counts as 0.1", BrushKind::Fountain, 2, 0, sampleAt(0, 0), 0.0415, 0.01411, -kPi / 4},
      {"missing pressure is half", BrushKind::Fountain, 2, 4, sampleAt(0, 0, kNaN), 1.66, 0.5644, -kPi / 4},
      {"missing pen tilt is upright", BrushKind::Fountain, 2, 4, tilted(kNaN, kNaN), 1.66, 0.5644, -kPi / 4},
  };
  // Angles get a tighter tolerance than radii.
  for (const Case& c : cases) {
    const Nib nib = getBrushNib(c.sample, strokeOf(c.brush, c.version, c.size));
    EXPECT_NEAR(nib.rx, c.rx, 1e-9) << c.name;
    EXPECT_NEAR(nib.ry, c.ry, 1e-9) << c.name;
    EXPECT_NEAR(nib.angle, c.angle, 1e-12) << c.name;
  }
}

// The width of the band a nib leaves when moving along (dx, dy).
double bandWidth(const Nib& nib, double dx, double dy) {
  const double len = std::hypot(dx, dy);
  const double nx = -dy / len, ny = dx / len;
  const Point p = support(nib, nx, ny);
  return 2 * (p.x * nx + p.y * ny);
}

TEST(Nib, MouseFountainIsThinAlongTheDiagonalAxis) {
  const Nib nib = getBrushNib(sampleAt(0, 0), strokeOf(BrushKind::Fountain, 2, 4));
  // Lower left to upper right on screen (y down): thin stroke.
  EXPECT_NEAR(bandWidth(nib, 1, -1), 2 * 0.5644, 1e-9);
  // Upper left to lower right: the full nib width.
  EXPECT_NEAR(bandWidth(nib, 1, 1), 2 * 1.66, 1e-9);
  EXPECT_GT(bandWidth(nib, 1, 0), 2 * 0.5644);
  EXPECT_LT(bandWidth(nib, 1, 0), 2 * 1.66);
}

TEST(Nib, SupportPointOfAnEllipse) {
  const Nib flat{2, 1, 0};
  Point p = support(flat, 1, 0);
  EXPECT_NEAR(p.x, 2, 1e-12);
  EXPECT_NEAR(p.y, 0, 1e-12);
  p = support(flat, 0, -1);
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.y, -1, 1e-12);
  // Diagonal: (4/√5, 1/√5), where the ellipse's normal (x/4, y/1) is (1, 1).
  p = support(flat, std::sqrt(0.5), std::sqrt(0.5));
  EXPECT_NEAR(p.x, 4 / std::sqrt(5.0), 1e-12);
  EXPECT_NEAR(p.y, 1 / std::sqrt(5.0), 1e-12);
  // Turned a quarter: the long axis now points down.
  p = support(Nib{2, 1, kPi / 2}, 0, 1);
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.y, 2, 1e-12);
  // No direction: the centre.
  p = support(flat, 0, 0);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);

  // Any nib, any direction: the point lies on the ellipse, and no other
  // boundary point reaches further along the direction.
  const Nib turned{3, 0.7, 0.6};
  for (int i = 0; i < 24; ++i) {
    const double dx = std::cos(i * kPi / 12), dy = std::sin(i * kPi / 12);
    const Point s = support(turned, dx, dy);
    const double u = (s.x * std::cos(0.6) + s.y * std::sin(0.6)) / 3;
    const double v = (-s.x * std::sin(0.6) + s.y * std::cos(0.6)) / 0.7;
    EXPECT_NEAR(u * u + v * v, 1, 1e-12);
    for (int j = 0; j < 360; ++j) {
      const double t = j * kPi / 180;
      const double bx = 3 * std::cos(t) * std::cos(0.6) - 0.7 * std::sin(t) * std::sin(0.6);
      const double by = 3 * std::cos(t) * std::sin(0.6) + 0.7 * std::sin(t) * std::cos(0.6);
      EXPECT_LE(bx * dx + by * dy, s.x * dx + s.y * dy + 1e-12);
    }
  }
}

TEST(Graphite, GrainTile) {
  const auto& grain = graphiteGrain();
  // The first dot is pinned, so any change to how the tile is generated shows here.
  EXPECT_NEAR(grain[0].x, 19.740896, 5e-7);
  EXPECT_NEAR(grain[0].y, 3.515216, 5e-7);
  EXPECT_NEAR(grain[0].radius, 0.534587, 5e-7);
  EXPECT_NEAR(grain[0].alpha, 0.401809, 5e-7);
  double minX = kGrainTileSize, maxX = 0;
  for (const GraphiteGrainDot& dot : grain) {
    EXPECT_GE(dot.x, 0.8);
    EXPECT_LE(dot.x, 23.2);
    EXPECT_GE(dot.y, 0.8);
    EXPECT_LE(dot.y, 23.2);
    EXPECT_GE(dot.radius, 0.16);
    EXPECT_LT(dot.radius, 0.72);
    EXPECT_GE(dot.alpha, 0.25);
    EXPECT_LT(dot.alpha, 0.85);
    // Inside the tile, so the repeat shows no cut dots.
    EXPECT_GT(dot.x - dot.radius, 0);
    EXPECT_LT(dot.y + dot.radius, kGrainTileSize);
    minX = std::min(minX, dot.x);
    maxX = std::max(maxX, dot.x);
  }
  // Spread over the tile rather than clumped.
  EXPECT_LT(minX, 3);
  EXPECT_GT(maxX, 21);
}

TEST(Brush, FountainTerminal) {
  const std::vector<StrokeSample> straight{sampleAt(0, 0), sampleAt(10, 0, 0.8)};
  const StrokeView fountain = strokeOf(BrushKind::Fountain, 2, 4);

  auto terminal = getFountainTerminal(straight, fountain);
  ASSERT_TRUE(terminal.has_value());
  // 0.48 × 4 = 1.92 is below 0.34 × 10 = 3.4, so the terminal sits at 10 + 1.92.
  EXPECT_NEAR(terminal->x, 11.92, 1e-12);  // 0.48 × size caps 0.34 × 10
  EXPECT_NEAR(terminal->y, 0, 1e-12);
  EXPECT_EQ(terminal->nibScale, 0.055);
  EXPECT_EQ(terminal->pressure, 0.8);  // the rest comes from the last sample

  struct Length {
    double size;
    std::vector<StrokeSample> points;
    double x, y;
  };
  // Size 100 wants 48 but stops at 3.8; size 0.5 gives min(0.24, 0.17), raised to 0.45; NaN size
  // as 2 gives 0.96.
  const Length lengths[] = {
      {100, {sampleAt(0, 0), sampleAt(10, 0)}, 13.8, 0},    // at most 3.8
      {0.5, {sampleAt(0, 0), sampleAt(0, 0.5)}, 0, 0.95},   // at least 0.45
      {kNaN, {sampleAt(0, 0), sampleAt(10, 0)}, 10.96, 0},  // missing size as 2
      // (3, 4) and (3.1, 4) lie within 0.15 of the end, so the direction is
      // that of (0, 0) → (3.05, 4.1), and 0.34 × its length decides.
      {4, {sampleAt(0, 0), sampleAt(3, 4), sampleAt(3.1, 4), sampleAt(3.05, 4.1)}, 3.05 * 1.34, 4.1 * 1.34},
  };
  for (const Length& c : lengths) {
    terminal = getFountainTerminal(c.points, strokeOf(BrushKind::Fountain, 2, c.size));
    ASSERT_TRUE(terminal.has_value());
    EXPECT_NEAR(terminal->x, c.x, 1e-12);
    EXPECT_NEAR(terminal->y, c.y, 1e-12);
  }
  const std::vector<StrokeSample> huddled{sampleAt(0, 0), sampleAt(0.1, 0), sampleAt(0.05, 0.05)};
  // All samples lie too close together to give a direction, so there is no terminal.
  EXPECT_FALSE(getFountainTerminal(huddled, fountain));
  EXPECT_FALSE(getFountainTerminal(std::span(straight).first(1), fountain));
  // Only version 2 fountain strokes get one: version 1 and pencil do not.
  EXPECT_FALSE(getFountainTerminal(straight, strokeOf(BrushKind::Fountain, 1, 4)));
  EXPECT_FALSE(getFountainTerminal(straight, strokeOf(BrushKind::Pencil, 2, 4)));
  // A missing last position, or one too far from the others to measure.
  const std::vector<StrokeSample> lostEnd{sampleAt(0, 0), sampleAt(kNaN, 3)};
  EXPECT_FALSE(getFountainTerminal(lostEnd, fountain));
  const std::vector<StrokeSample> farApart{sampleAt(-kMax, 0), sampleAt(kMax, 0)};
  EXPECT_FALSE(getFountainTerminal(farApart, fountain));
}

TEST(Brush, PathTextOfTwoSamples) {
  // Version 1 round, size 2, half pressure: unit circles with the -45° axis.
  // The band spans ±(-0.8, 0.6) across the 3-4-5 segment.
  const std::vector<StrokeSample> points{sampleAt(10, 20), sampleAt(13, 24)};
  // Each sample becomes a full ellipse drawn as two arcs, and each pair of samples a four-corner
  // band, with numbers to three decimals: 10.707 is 10 + cos 45°.
  EXPECT_EQ(buildBrushPath(points, strokeOf(BrushKind::Round, 1, 2)),
            "M10.707 19.293A1 1 -45 1 1 9.293 20.707A1 1 -45 1 1 10.707 19.293Z"
            "M10.8 19.4L13.8 23.4L12.2 24.6L9.2 20.6Z"
            "M13.707 23.293A1 1 -45 1 1 12.293 24.707A1 1 -45 1 1 13.707 23.293Z");
}

TEST(Brush, CompleteFountainStrokeEndsInATerminal) {
  // Version 2 fountain, size 4, pen laid flat towards +x: nib 2.1248 × 0.4316
  // at 0°. The terminal at 11.92 has nib scale 0.055: 0.116864 × 0.023738.
  const std::vector<StrokeSample> points{sampleAt(0, 0, 0.5, PointerType::Pen, 75, 0),
                                         sampleAt(10, 0, 0.5, PointerType::Pen, 75, 0)};
  const StrokeView t = strokeOf(BrushKind::Fountain, 2, 4, points);
  const std::string body =
      "M2.125 0A2.125 0.432 0 1 1 -2.125 0A2.125 0.432 0 1 1 2.125 0Z"
      "M0 -0.432L10 -0.432L10 0.432L0 0.432Z"
      "M12.125 0A2.125 0.432 0 1 1 7.875 0A2.125 0.432 0 1 1 12.125 0Z";
  EXPECT_EQ(buildBrushPath(points, t), body);

  BrushPathBuilder builder;
  // Completing adds a band from the last sample to the terminal and the terminal's small ellipse.
  EXPECT_EQ(getBrushPathData(t, true, builder), body +
                                                    "M10 -0.432L11.92 -0.024L11.92 0.024L10 0.432Z"
                                                    "M12.037 0A0.117 0.024 0 1 1 11.803 0A0.117 0.024 0 1 1 12.037 0Z");
  EXPECT_EQ(builder.count(), 0u);  // the finished stroke left the live builder alone

  // While it is drawn the tail is not there yet.
  EXPECT_EQ(getBrushPathData(t, false, builder), body);
  // A stroke still being drawn goes through the builder, which has now consumed both samples.
  EXPECT_EQ(builder.count(), 2u);
}

TEST(Brush, PathDataWithoutNibOrPoints) {
  const std::vector<StrokeSample> points{sampleAt(0, 0), sampleAt(5, 5)};
  BrushPathBuilder builder;
  EXPECT_EQ(getBrushPathData(strokeOf(BrushKind::Marker, 2, 4, points), true, builder), "");
  // A NaN version, a marker or no points all yield empty text without touching the builder.
  EXPECT_EQ(getBrushPathData(strokeOf(BrushKind::Fountain, kNaN, 4, points), true, builder), "");
  EXPECT_EQ(getBrushPathData(strokeOf(BrushKind::Fountain, 2, 4), true, builder), "");
  EXPECT_EQ(builder.count(), 0u);

  // Pencil has no terminal, so even a finished stroke goes through the builder.
  const StrokeView pencil = strokeOf(BrushKind::Pencil, 2, 4, points);
  EXPECT_EQ(getBrushPathData(pencil, true, builder), buildBrushPath(points, pencil));
  EXPECT_EQ(builder.count(), 2u);
  // One sample: a single ellipse, no terminal.
  BrushPathBuilder single;
  const StrokeView dot = strokeOf(BrushKind::Fountain, 2, 4, std::span(points).first(1));
  const std::string path = getBrushPathData(dot, true, single);
  // One sample: no band and a single subpath.
  EXPECT_EQ(path.find('L'), std::string::npos);
  EXPECT_EQ(path.find('M'), path.rfind('M'));
  EXPECT_FALSE(path.empty());
}

std::vector<StrokeSample> wavyStroke() {
  std::vector<StrokeSample> points;
  for (int k = 0; k < 40; ++k) {
    points.push_back(sampleAt(5 + 2.5 * k, 30 + 9 * std::sin(k / 5.0), 0.2 + 0.6 * std::sin(kPi * k / 39),
                              PointerType::Pen, 40 * std::cos(k / 3.0), 25 * std::sin(k / 4.0)));
  }
  points[7].x = kNaN;       // a lost sample breaks the chain
  points[20] = points[19];  // a repeated sample adds no band
  points[30].pressure = kNaN;
  return points;
}

TEST(Brush, BuilderGrowsIntoTheWholePath) {
  const std::vector<StrokeSample> points = wavyStroke();
  for (BrushKind brush : {BrushKind::Fountain, BrushKind::Pencil, BrushKind::Round}) {
    const StrokeView t = strokeOf(brush, 2, 5, points);
    const std::string whole = buildBrushPath(points, t);
    ASSERT_FALSE(whole.empty());
    const std::vector<std::vector<std::size_t>> chunkings{
        {1}, {2}, {3}, {7}, {40}, {5, 1, 13, 2, 2, 9, 1, 30}, {0, 1, 0, 6, 0, 11}};
    for (const auto& chunks : chunkings) {
      BrushPathBuilder builder;
      std::string appended;
      std::size_t n = 0;
      for (std::size_t step = 0; n < points.size(); ++step) {
        n = std::min(points.size(), n + chunks[step % chunks.size()]);
        const std::span<const StrokeSample> prefix(points.data(), n);
        appended += builder.append(prefix, t);
        ASSERT_EQ(builder.count(), n);
        // After every step the cached path must equal a full rebuild of the prefix.
        ASSERT_EQ(builder.path(), buildBrushPath(prefix, t));
      }
      EXPECT_EQ(builder.path(), whole);
      // Returned pieces join into the whole path, so append returns only new text.
      EXPECT_EQ(appended, whole);
      // Nothing new: nothing appended.
      EXPECT_EQ(builder.append(points, t), "");
    }
  }
}

TEST(Brush, BuilderStartsOverWhenTheStrokeShrinksOrItsTailChanges) {
  const std::vector<StrokeSample> points = wavyStroke();
  const StrokeView t = strokeOf(BrushKind::Fountain, 2, 5);
  BrushPathBuilder builder;
  builder.append(std::span(points).first(12), t);

  std::vector<StrokeSample> other(points.begin() + 20, points.begin() + 25);
  const std::string_view appended = builder.append(other, t);
  EXPECT_EQ(builder.count(), 5u);
  // The 5 new samples do not continue the 12 consumed, so the builder starts over and returns the
  // whole new path.
  EXPECT_EQ(builder.path(), buildBrushPath(other, t));
  EXPECT_EQ(appended, builder.path());

  // Same count as consumed, but the last consumed sample moved.
  other[4].y += 3;
  other.push_back(sampleAt(100, 40));
  builder.append(other, t);
  EXPECT_EQ(builder.path(), buildBrushPath(other, t));

  builder.reset();
  EXPECT_EQ(builder.count(), 0u);
  EXPECT_EQ(builder.path(), "");

  // Through the cached entry point: a stroke shorter than what the builder
  // consumed is rebuilt from its own samples.
  builder.append(points, t);
  const StrokeView shorter = strokeOf(BrushKind::Fountain, 2, 5, std::span(points).first(3));
  // Three samples are fewer than the builder consumed, so the path is built from those three
  // alone.
  EXPECT_EQ(getBrushPathData(shorter, false, builder), buildBrushPath(shorter.points, shorter));
}

TEST(Brush, SamplesWithoutPositionAreSkipped) {
  const StrokeView t = strokeOf(BrushKind::Fountain, 1, 3);
  const std::vector<StrokeSample> a{sampleAt(0, 0)};
  const std::vector<StrokeSample> c{sampleAt(10, 10)};
  for (double bad : {kNaN, std::numeric_limits<double>::infinity()}) {
    const std::vector<StrokeSample> points{sampleAt(0, 0), sampleAt(bad, 5), sampleAt(10, 10)};
    // No band reaches across the gap: just the two outer ellipses.
    EXPECT_EQ(buildBrushPath(points, t), buildBrushPath(a, t) + buildBrushPath(c, t));
  }
  // Samples on the same spot: no band.
  const std::vector<StrokeSample> still{sampleAt(1, 1), sampleAt(1.00005, 1)};
  // Points 0.00005 apart count as one spot.
  EXPECT_EQ(buildBrushPath(still, t).find('L'), std::string::npos);
}

TEST(Brush, ExtremeInputNeverWritesNonNumbers) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  StrokeSample weird = sampleAt(3, 4, inf, PointerType::Pen, inf, -inf);
  weird.nibScale = inf;
  const std::vector<std::vector<StrokeSample>> lists{
      {sampleAt(1e300, -1e300), sampleAt(-1e300, 1e300), sampleAt(1e300, 1e300)},
      {sampleAt(-kMax, 0), sampleAt(kMax, 0), sampleAt(kMax, kMax)},
      {sampleAt(0, 0, kNaN, PointerType::Pen, kNaN, 5), weird, sampleAt(1e-300, 5e-324)},
  };
  // 7 sizes × 3 brushes × 2 versions × 3 sample lists: 126 strokes, each checked both complete and
  // while drawn.
  for (double size : {kNaN, -5.0, 0.0, 4.0, 1e300, kMax, inf}) {
    for (BrushKind brush : {BrushKind::Round, BrushKind::Fountain, BrushKind::Pencil}) {
      for (double version : {1.0, 2.0}) {
        for (const auto& points : lists) {
          const StrokeView t = strokeOf(brush, version, size, points);
          BrushPathBuilder builder;
          const std::string whole = getBrushPathData(t, true, builder);
          EXPECT_TRUE(isCleanPathText(whole)) << whole;
          EXPECT_TRUE(isCleanPathText(getBrushPathData(t, false, builder)));
        }
      }
    }
  }
  // A nib too large to write at all is left out, not written with zeros.
  const std::vector<StrokeSample> flatPen{sampleAt(0, 0, 1, PointerType::Pen, 75, 0)};
  EXPECT_EQ(buildBrushPath(flatPen, strokeOf(BrushKind::Pencil, 1, kMax)), "");
  // A nib as large as the coordinates still draws its bands.
  const std::vector<StrokeSample> points{sampleAt(0, 0), sampleAt(1e300, 0)};
  const std::string huge = buildBrushPath(points, strokeOf(BrushKind::Fountain, 2, 1e300, points));
  EXPECT_TRUE(isCleanPathText(huge));
  // The band is still written even though the nib is as large as the coordinates.
  EXPECT_NE(huge.find('L'), std::string::npos);
}

}  // namespace
}  // namespace quillex
