/*
 * Checks the native outline engine one stage at a time and then as a whole. faithfulStrokeOptions
 * turns a stroke record's style, engine version and stabilization version into outline options.
 * streamline, pressureRadius and taperFactor are each checked against hand-worked numbers.
 * getStrokeOutline joins them into a closed band, with the left side forwards and the right side
 * backwards, or a ring for a single sample. getOutlinePathData writes that band as quadratic path
 * text. Helpers build straight sample lines and read half-widths back out of a band, and several
 * tests pin the text digit for digit to the browser's output.
 */
#include "quillex/native_outline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace quillex {
namespace {

// Only position and pressure are set; velocity, tilt and time keep the StrokeSample defaults.
StrokeSample sampleAt(double x, double y, double pressure = 0.5) {
  StrokeSample s;
  s.x = x;
  s.y = y;
  s.pressure = pressure;
  return s;
}

// A horizontal line of `count` samples, 4 units apart.
std::vector<StrokeSample> line(std::size_t count, double pressure = 0.5) {
  // line(3) gives samples at x = 0, 4 and 8 on y = 0, all with the same pressure.
  std::vector<StrokeSample> samples;
  for (std::size_t i = 0; i < count; ++i) samples.push_back(sampleAt(4.0 * static_cast<double>(i), 0, pressure));
  return samples;
}

// Half-widths of a band outline: left point i faces right point i, which
// sits at 2n - 1 - i because the right side runs backwards.
std::vector<double> halfWidths(const std::vector<Point>& outline) {
  // Integer division drops an odd trailing point. A 6-point band gives n = 3 and pairs point 0
  // with 5, 1 with 4, and 2 with 3; each half-width is half the straight distance between a facing
  // pair.
  const std::size_t n = outline.size() / 2;
  std::vector<double> widths;
  for (std::size_t i = 0; i < n; ++i) {
    const Point& l = outline[i];
    const Point& r = outline[2 * n - 1 - i];
    widths.push_back(std::hypot(l.x - r.x, l.y - r.y) / 2);
  }
  return widths;
}

// The stabilization version is fixed at 3 unless a test overrides it. The default size 6 has a
// half-size of 3, the unit most expected radii below are written in.
StrokeView penStroke(double engineVersion, StrokeStyle style = StrokeStyle::Pen, double size = 6) {
  StrokeView stroke;
  stroke.style = style;
  stroke.size = size;
  stroke.engineVersion = engineVersion;
  stroke.stabilizationVersion = 3;
  return stroke;
}

// The fields after stabilizationVersion are the options faithfulStrokeOptions must return for that
// record.
struct OptionsCase {
  const char* name;
  StrokeStyle style;
  bool stabilizerOff;
  double engineVersion;
  double stabilizationVersion;
  // expected
  double streamline;
  double smoothing;
  double thinning;
  double startTaper;
  double endTaper;
  bool faithful;
};

// In these rows, engine version 2 gives faithful pressure with no tapers. Engine 2 or
// stabilization version 2 gives streamline 0 and smoothing 0.12, and smoothing drops to 0 when
// engine 2 has the stabilizer off. Markers get thinning 0.08 and no tapers. None and Other styles
// get the pen's numbers but are still reported unchanged. Records without either version get
// streamline 0.5 and tapers of 8 and 7.
TEST(NativeOutlineOptions, FollowTheStrokeRecord) {
  const OptionsCase cases[] = {
      {"mouse marker", StrokeStyle::Marker, false, 1, 3, 0.5, 0.58, 0.08, 0, 0, false},
      {"old pencil, no stabilizer", StrokeStyle::Pencil, true, 1, kNaN, 0.05, 0.18, 0.5, 8, 7, false},
      {"old pen", StrokeStyle::Pen, false, kNaN, kNaN, 0.5, 0.58, 0.76, 8, 7, false},
      {"no style counts as pen", StrokeStyle::None, false, 1, 3, 0.5, 0.58, 0.76, 8, 7, false},
      {"unknown style counts as pen", StrokeStyle::Other, false, 1, 3, 0.5, 0.58, 0.76, 8, 7, false},
      {"pen-begun pen", StrokeStyle::Pen, false, 2, 3, 0, 0.12, 0.76, 0, 0, true},
      {"pen-begun pen, no stabilizer", StrokeStyle::Pen, true, 2, 3, 0, 0, 0.76, 0, 0, true},
      {"pen-begun marker", StrokeStyle::Marker, false, 2, 2, 0, 0.12, 0.08, 0, 0, true},
      {"stabilization 2", StrokeStyle::Pen, true, 1, 2, 0, 0.12, 0.76, 8, 7, false},
      {"stabilization 2 marker", StrokeStyle::Marker, false, kNaN, 2, 0, 0.12, 0.08, 0, 0, false},
  };
  // Size 5 is used in every row, so the size check shows the record's size is carried over. The
  // pressure curve is 0.62 and complete follows the second argument in every row.
  for (const auto& c : cases) {
    StrokeView stroke = penStroke(c.engineVersion, c.style, 5);
    stroke.stabilizerOff = c.stabilizerOff;
    stroke.stabilizationVersion = c.stabilizationVersion;
    const NativeOutlineOptions o = faithfulStrokeOptions(stroke, true);
    EXPECT_EQ(o.streamline, c.streamline) << c.name;
    EXPECT_EQ(o.smoothing, c.smoothing) << c.name;
    EXPECT_EQ(o.thinning, c.thinning) << c.name;
    EXPECT_EQ(o.startTaper, c.startTaper) << c.name;
    EXPECT_EQ(o.endTaper, c.endTaper) << c.name;
    EXPECT_EQ(o.faithfulPressure, c.faithful) << c.name;
    EXPECT_EQ(o.style, c.style) << c.name;
    EXPECT_EQ(o.size, 5) << c.name;
    EXPECT_EQ(o.pressureCurve, 0.62) << c.name;
    EXPECT_TRUE(o.complete) << c.name;
  }
}

// A non-finite size, NaN or infinity, falls back to 6, while a small finite size such as 0.5 is
// kept.
TEST(NativeOutlineOptions, CompleteFlagAndMissingSize) {
  StrokeView stroke = penStroke(1);
  stroke.size = kNaN;
  EXPECT_EQ(faithfulStrokeOptions(stroke, true).size, 6);
  EXPECT_FALSE(faithfulStrokeOptions(stroke, false).complete);
  stroke.size = std::numeric_limits<double>::infinity();
  EXPECT_EQ(faithfulStrokeOptions(stroke, true).size, 6);
  stroke.size = 0.5;
  EXPECT_EQ(faithfulStrokeOptions(stroke, true).size, 0.5);
}

// A single sample comes back unchanged even at amount 1. A two-sample line at amount 0 or below
// keeps its end at x = 10.
TEST(NativeOutlineStreamline, LeavesShortOrUnsmoothedInputAlone) {
  const std::vector<StrokeSample> one{sampleAt(3, 4)};
  EXPECT_EQ(streamline(one, 1).at(0).x, 3);
  const std::vector<StrokeSample> two{sampleAt(0, 0), sampleAt(10, 0)};
  EXPECT_EQ(streamline(two, 0).at(1).x, 10);
  EXPECT_EQ(streamline(two, -1).at(1).x, 10);
}

// At velocity 0 or NaN the middle sample moves 16 % toward its target, to (1.6, 3.2). Velocity 1
// raises this to 28 % and velocity 10 to 34 %, so a NaN speed acts as 0. The third sample repeats
// the second, so the middle one is not the stroke's end, which is pulled separately.
TEST(NativeOutlineStreamline, FollowsFasterSamplesMoreClosely) {
  // Full streamlining follows 16 % of the way; speed adds up to 18 points.
  struct Case {
    double velocity;
    double fraction;
  };
  const Case cases[] = {{0, 0.16}, {kNaN, 0.16}, {1, 0.28}, {10, 0.34}};
  for (const auto& c : cases) {
    std::vector<StrokeSample> samples{sampleAt(0, 0), sampleAt(10, 20), sampleAt(10, 20)};
    samples[1].velocity = c.velocity;
    samples[1].pressure = 0.9;
    const auto out = streamline(samples, 1);
    EXPECT_NEAR(out[1].x, 10 * c.fraction, 1e-12) << c.velocity;
    EXPECT_NEAR(out[1].y, 20 * c.fraction, 1e-12) << c.velocity;
    EXPECT_EQ(out[1].pressure, 0.9);  // only the position moves
  }
}

// The follow fraction here falls linearly with the amount as 0.68 − 0.52 × amount. At amount 1 the
// end first reaches 1.6 and then lands at 1.6 + 6.048 = 7.648.
TEST(NativeOutlineStreamline, EndIsPulledMostOfTheWayBack) {
  const std::vector<StrokeSample> samples{sampleAt(0, 0), sampleAt(10, 0)};
  const auto out = streamline(samples, 1);
  EXPECT_EQ(out[0].x, 0);
  // 1.6 after following, then 72 % of the remaining 8.4.
  EXPECT_NEAR(out[1].x, 1.6 + 8.4 * 0.72, 1e-12);
  // A smaller amount follows more closely: base 0.68 - 0.52 × 0.5 = 0.42.
  EXPECT_NEAR(streamline(samples, 0.5)[1].x, 4.2 + 5.8 * 0.72, 1e-12);
}

// One pressureRadius input and the radius it must give.
struct RadiusCase {
  const char* name;
  StrokeStyle style;
  bool faithful;
  double size;
  double pressure;
  double expected;
};

// Faithful marker: half-size × (0.94 … 1.06), which is 2.82, 3 and 3.18 at size 6. Faithful pen:
// from 0.08 to 1.92 times the half-size; a missing pressure gives exactly the half-size, and
// pressure 7 gives the same as 1. Shaped pen: half-size × (1 − thinning + 1.62 × thinning ×
// u^0.62), with u = 0.5 when pressure is missing and 0.03 at zero. At u = 1 that is 3 × 1.4712 =
// 4.4136. Pencil takes 0.78 of it, and the result never falls below 0.3.
TEST(NativeOutlinePressureRadius, ShapedAndFaithful) {
  const double shapedFull = 3 * (1 - 0.76 + 1.62 * 0.76);  // u = 1
  const RadiusCase cases[] = {
      {"faithful marker p0", StrokeStyle::Marker, true, 6, 0, 3 * 0.94},
      {"faithful marker p0.5", StrokeStyle::Marker, true, 6, 0.5, 3},
      {"faithful marker p1", StrokeStyle::Marker, true, 6, 1, 3 * 1.06},
      {"faithful pen p0", StrokeStyle::Pen, true, 10, 0, 0.4},
      {"faithful pen p1", StrokeStyle::Pen, true, 10, 1, 5 * 1.92},
      {"faithful pen missing pressure", StrokeStyle::Pen, true, 10, kNaN, 5},
      {"faithful pen above 1", StrokeStyle::Pen, true, 10, 7, 5 * 1.92},
      {"shaped pen p1", StrokeStyle::Pen, false, 6, 1, shapedFull},
      {"shaped pencil p1", StrokeStyle::Pencil, false, 6, 1, shapedFull * 0.78},
      {"shaped marker p1", StrokeStyle::Marker, false, 6, 1, 3 * 1.06},
      {"shaped pen p0.5", StrokeStyle::Pen, false, 6, 0.5, 3 * (0.24 + 1.62 * 0.76 * std::pow(0.5, 0.62))},
      {"shaped pen missing pressure", StrokeStyle::Pen, false, 6, kNaN, 3 * (0.24 + 1.62 * 0.76 * std::pow(0.5, 0.62))},
      {"shaped pen p0 uses 0.03", StrokeStyle::Pen, false, 6, 0, 3 * (0.24 + 1.62 * 0.76 * std::pow(0.03, 0.62))},
      {"shaped tiny stroke floors at 0.3", StrokeStyle::Pen, false, 0.1, 1, 0.3},
  };
  for (const auto& c : cases) {
    NativeOutlineOptions o;
    o.style = c.style;
    o.faithfulPressure = c.faithful;
    o.size = c.size;
    // One thinning for all, so the pencil's 0.78 shows on its own (the
    // marker ignores thinning).
    o.thinning = 0.76;
    EXPECT_NEAR(pressureRadius(sampleAt(0, 0, c.pressure), o), c.expected, 1e-12) << c.name;
  }
}

// Faithful options give factor 1 even at the first of 50 samples. Shaped strokes of one or two
// samples get a flat 0.85 at every index instead of a ramp.
TEST(NativeOutlineTaper, FaithfulAndShortStrokes) {
  NativeOutlineOptions faithful;
  faithful.faithfulPressure = true;
  EXPECT_EQ(taperFactor(0, 50, faithful), 1);
  NativeOutlineOptions shaped;
  EXPECT_EQ(taperFactor(0, 2, shaped), 0.85);
  EXPECT_EQ(taperFactor(1, 2, shaped), 0.85);
  EXPECT_EQ(taperFactor(0, 1, shaped), 0.85);
}

// With 30 samples and tapers of 8 and 7, a complete stroke narrows at indices 0–7 and 23–29. A
// live stroke narrows only at 0–7.
TEST(NativeOutlineTaper, OldStrokeNarrowsAtItsEndsOnlyWhenComplete) {
  const StrokeView stroke = penStroke(1);
  const std::size_t n = 30;
  const NativeOutlineOptions complete = faithfulStrokeOptions(stroke, true);
  const NativeOutlineOptions live = faithfulStrokeOptions(stroke, false);
  for (std::size_t i = 0; i < n; ++i) {
    const bool inStart = i < 8;
    const bool inEnd = i >= n - 7;
    EXPECT_EQ(taperFactor(i, n, complete) < 1, inStart || inEnd) << i;
    EXPECT_EQ(taperFactor(i, n, live) < 1, inStart) << i;
  }
  // The ends are eased, not cut: 1 - 0.84³ at the first sample, 1 - 0.9³
  // at the last.
  EXPECT_NEAR(taperFactor(0, n, complete), 1 - 0.84 * 0.84 * 0.84, 1e-12);
  EXPECT_NEAR(taperFactor(n - 1, n, complete), 1 - 0.9 * 0.9 * 0.9, 1e-12);
}

TEST(NativeOutlineTaper, AbsentTapersFollowTheSampleCount) {
  NativeOutlineOptions o;    // startTaper and endTaper absent
  const std::size_t n = 20;  // start over 4.4 samples, end over 3.6
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(taperFactor(i, n, o) < 1, i <= 4 || i >= 16) << i;
  // Long strokes cap the taper at 10 and 8 samples.
  for (std::size_t i = 0; i < 200; ++i) EXPECT_EQ(taperFactor(i, 200, o) < 1, i < 10 || i > 191) << i;
}

// One sample becomes a 14-point ring with point k at angle 2πk/14. Its radius is the full pressure
// radius when faithful and 70 % of it when shaped. std::remainder wraps each angle difference into
// (−π, π], so atan2's range does not matter.
TEST(NativeOutline, EmptyAndSingleSample) {
  NativeOutlineOptions o;
  EXPECT_TRUE(getStrokeOutline({}, o).empty());
  EXPECT_EQ(getOutlinePathData(std::vector<Point>{}), "");

  const std::vector<StrokeSample> dot{sampleAt(10, 20, 1)};
  for (bool faithful : {false, true}) {
    o.faithfulPressure = faithful;
    const double expected = pressureRadius(dot[0], o) * (faithful ? 1 : 0.7);
    const auto outline = getStrokeOutline(dot, o);
    ASSERT_EQ(outline.size(), 14u);
    for (std::size_t k = 0; k < 14; ++k) {
      const double angle = std::atan2(outline[k].y - 20, outline[k].x - 10);
      EXPECT_NEAR(std::hypot(outline[k].x - 10, outline[k].y - 20), expected, 1e-12);
      EXPECT_NEAR(std::remainder(angle - 2 * std::numbers::pi * static_cast<double>(k) / 14, 2 * std::numbers::pi), 0,
                  1e-12)
          << k;
    }
  }
}

// A marker on engine 2 is faithful, so three samples give three facing pairs whose half-widths are
// exactly 2.82, 3 and 3.18.
TEST(NativeOutline, PenMarkerWidthFollowsPressureFaithfully) {
  const StrokeView stroke = penStroke(2, StrokeStyle::Marker, 6);
  const NativeOutlineOptions o = faithfulStrokeOptions(stroke, true);
  std::vector<StrokeSample> samples = line(3);
  samples[0].pressure = 0;
  samples[1].pressure = 0.5;
  samples[2].pressure = 1;
  const auto widths = halfWidths(getStrokeOutline(samples, o));
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_NEAR(widths[0], 3 * 0.94, 1e-12);
  EXPECT_NEAR(widths[1], 3 * 1.0, 1e-12);
  EXPECT_NEAR(widths[2], 3 * 1.06, 1e-12);
}

// A faithful pen at zero pressure keeps a 0.04 × size half-width, 0.4 at size 10, at every sample
// rather than vanishing.
TEST(NativeOutline, FaithfulPenAtZeroPressureIsHairline) {
  const StrokeView stroke = penStroke(2, StrokeStyle::Pen, 10);
  const auto widths = halfWidths(getStrokeOutline(line(12, 0), faithfulStrokeOptions(stroke, true)));
  for (double w : widths) EXPECT_NEAR(w, 0.04 * 10, 1e-12);
}

TEST(NativeOutline, MouseStrokeNeverThinnerThanMinimum) {
  // Tiny, feather-light and tapered: only the 0.24 floor holds it up.
  StrokeView stroke = penStroke(1, StrokeStyle::Pen, 0.2);
  // Engine 1 gives shaped, tapered options at size 0.2. Every half-width stays at or above 0.24,
  // and the tapered last one equals 0.24 exactly, so tapering never takes the width under that
  // floor.
  const auto widths = halfWidths(getStrokeOutline(line(40, 0), faithfulStrokeOptions(stroke, true)));
  ASSERT_EQ(widths.size(), 40u);
  for (double w : widths) EXPECT_GE(w, 0.24 - 1e-12);
  EXPECT_NEAR(widths.back(), 0.24, 1e-12);
}

TEST(NativeOutline, TwoSamplesTaperBy085) {
  NativeOutlineOptions o;
  const auto samples = line(2, 1);
  const double radius = pressureRadius(samples[0], o);
  const auto widths = halfWidths(getStrokeOutline(samples, o));
  ASSERT_EQ(widths.size(), 2u);
  // The width eases 42 % of the way from the full radius towards 0.85 × it,
  // then again from there.
  const double first = radius + (radius * 0.85 - radius) * 0.42;
  EXPECT_NEAR(widths[0], first, 1e-12);
  EXPECT_NEAR(widths[1], first + (radius * 0.85 - first) * 0.42, 1e-12);
}

// Size 20 with streamline off keeps every sample on the line. A tilt of 60 across the direction
// scales each half-width by 1 − 0.72 × 0.28 = 0.7984, while the same tilt along the line leaves it
// unchanged.
TEST(NativeOutline, TiltAcrossTheLineNarrowsShapedStrokes) {
  NativeOutlineOptions o;
  o.size = 20;
  o.streamline = 0;
  auto samples = line(6, 1);
  const auto plain = halfWidths(getStrokeOutline(samples, o));
  for (auto& s : samples) s.tiltY = 60;  // across a horizontal line
  const auto across = halfWidths(getStrokeOutline(samples, o));
  for (auto& s : samples) {
    s.tiltY = 0;
    s.tiltX = 60;  // along it
  }
  const auto along = halfWidths(getStrokeOutline(samples, o));
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_NEAR(across[i], plain[i] * (1 - 0.72 * 0.28), 1e-9) << i;
    EXPECT_NEAR(along[i], plain[i], 1e-9) << i;
  }
}

// NaN pressure, velocity and tilt must read as pressure 0.5 with no velocity or tilt, giving path
// text identical to the clean line's.
TEST(NativeOutline, MissingFieldsReadAsDefaults) {
  NativeOutlineOptions o;
  auto clean = line(8);
  auto stored = clean;
  for (auto& s : stored) {
    s.pressure = kNaN;
    s.velocity = kNaN;
    s.tiltX = kNaN;
    s.tiltY = kNaN;
  }
  for (auto& s : clean) s.pressure = 0.5;
  EXPECT_EQ(getOutlinePathData(getStrokeOutline(stored, o)), getOutlinePathData(getStrokeOutline(clean, o)));
}

TEST(NativeOutline, OutlineIsLeftSideThenRightSideBackwards) {
  // A pen stroke with the stabilizer off is neither streamlined nor
  // smoothed, so its band can be worked out by hand: the normal of a line
  // along +x is +y, the half-width size / 2 × 1.92 at full pressure.
  StrokeView stroke = penStroke(2, StrokeStyle::Pen, 2);
  stroke.stabilizerOff = true;
  const std::vector<StrokeSample> samples{sampleAt(0, 0, 1), sampleAt(10, 0, 1)};
  // The text implies four outline points, the corners (0, ±1.92…) and (10, ±1.92…). The writer
  // moves to the first corner, curves through each inner corner to its midpoint with the next one,
  // and ends with a line to the last. That is why (10, 0) and (5, −1.92…) appear.
  const auto outline = getStrokeOutline(samples, faithfulStrokeOptions(stroke, true));
  EXPECT_EQ(getOutlinePathData(outline),
            "M 0 1.9200000000000002 Q 10 1.9200000000000002 10 0 Q 10 -1.9200000000000002 5 -1.9200000000000002 "
            "L 0 -1.9200000000000002 Z");
}

// Expected texts below were produced by the same formulas evaluated in
// JavaScript (Node). Neither stroke needs pow or trigonometry, whose last
// bit depends on the maths library; both depend on Math.hypot's rounding
// (|(5, 1)| is 5.099019513592785 there, one bit off the exact root).
TEST(NativeOutline, PathTextMatchesTheBrowserDigitForDigit) {
  // With the stabilizer off the three samples lead straight to a six-point outline, three per
  // side: M, four Q controls and a final L. Any change in how normals, radii or their order of
  // arithmetic are computed shows here as a changed digit.
  StrokeView pen = penStroke(2, StrokeStyle::Pen, 2);
  pen.stabilizerOff = true;
  const std::vector<StrokeSample> penSamples{sampleAt(0, 0, 1), sampleAt(5, 1, 1), sampleAt(10, 2, 0.25)};
  EXPECT_EQ(getOutlinePathData(getStrokeOutline(penSamples, faithfulStrokeOptions(pen, true))),
            "M -0.3765429794653134 1.8827148973265668 Q 4.623457020534687 2.882714897326567 7.258777153780033 "
            "2.706114231099832 Q 9.89409728702538 2.529513564873097 10 2 Q 10.10590271297462 1.4704864351269031 "
            "7.741222846219967 0.29388576890016815 Q 5.376542979465313 -0.8827148973265668 2.876542979465313 "
            "-1.3827148973265668 L 0.3765429794653134 -1.8827148973265668 Z");

  // A mouse marker: streamlined, smoothed, eased radius.
  const StrokeView marker = penStroke(1, StrokeStyle::Marker, 7);
  // An engine-1 marker gets streamline 0.5 and smoothing 0.58, as in the options table. Its four
  // samples give eight outline points: M, six Q controls and an L.
  const std::vector<StrokeSample> markerSamples{sampleAt(0, 0, 1), sampleAt(5, 1, 1), sampleAt(11, 2, 1),
                                                sampleAt(12, 8, 1)};
  EXPECT_EQ(getOutlinePathData(getStrokeOutline(markerSamples, faithfulStrokeOptions(marker, true))),
            "M -0.5691320388836301 3.666086294990362 Q 1.4466826225894676 4.07202360402742 2.7048635251319793 "
            "4.178486784779224 Q 3.9630444276744914 4.284949965531029 6.183879411083106 6.906784793684043 Q "
            "8.404714394491721 9.528619621837057 10.9992912 6.87677664 Q 13.593868005508279 4.224933658162943 "
            "10.653411788916895 1.053591846315957 Q 7.7129555723255105 -2.117749965531029 5.233136474868021 "
            "-2.674886784779224 Q 2.7533173774105326 -3.2320236040274195 1.6612247081470812 -3.4490549495088905 L "
            "0.5691320388836301 -3.666086294990362 Z");
}

// An outline and the exact text getOutlinePathData must write for it.
struct PathCase {
  std::vector<Point> outline;
  const char* path;
};

// One point is written as M and an L back to itself, and two points as a straight segment. From
// three points on, each inner point is a Q control ending at the midpoint with the next one, so
// (1, 0.5) and (2, 2) end at 1.5 1.25. Numbers are written unrounded in shortest form: −0 prints
// as 0, and 1e-7 and 1e+21 keep exponent form.
TEST(NativeOutlinePath, CurvesThroughMidpointsUnrounded) {
  const PathCase cases[] = {
      {{{1, 2}}, "M 1 2 L 1 2 Z"},
      {{{1, 2}, {3, -4}}, "M 1 2 L 3 -4 Z"},
      {{{0, 0}, {1, 0.5}, {2, 2}, {3, 1}}, "M 0 0 Q 1 0.5 1.5 1.25 Q 2 2 2.5 1.5 L 3 1 Z"},
      {{{0, 0}, {0.1, 0.2}, {0.2, 0.1}}, "M 0 0 Q 0.1 0.2 0.15000000000000002 0.15000000000000002 L 0.2 0.1 Z"},
      {{{1e-7, -0.0}, {123456.789, 1e21}}, "M 1e-7 0 L 123456.789 1e+21 Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(getOutlinePathData(c.outline), c.path);
}

// Both spelling styles of NaN and infinity are checked.
bool drawable(const std::string& path) {
  return path.find("nan") == std::string::npos && path.find("NaN") == std::string::npos &&
         path.find("inf") == std::string::npos && path.find("Infinity") == std::string::npos;
}

// Differences between values near ±max overflow to infinity. NaN and infinity samples appear in
// the middle of a stroke and as a lone sample. Every case, shaped and faithful, must give only
// finite points and text without a non-finite spelling.
TEST(NativeOutline, BadCoordinatesNeverReachThePath) {
  const double huge = 1e300;
  const double max = std::numeric_limits<double>::max();
  const std::vector<std::vector<StrokeSample>> strokes{
      {sampleAt(huge, -huge), sampleAt(-huge, huge), sampleAt(huge, huge)},
      {sampleAt(max, 0), sampleAt(-max, 0), sampleAt(max, -max), sampleAt(0, 0)},
      {sampleAt(0, 0), sampleAt(kNaN, 4), sampleAt(8, 0), sampleAt(12, 0), sampleAt(16, 0)},
      {sampleAt(0, 0), sampleAt(std::numeric_limits<double>::infinity(), 0), sampleAt(8, 0)},
      {sampleAt(kNaN, kNaN)},
  };
  for (bool faithful : {false, true}) {
    NativeOutlineOptions o;
    o.faithfulPressure = faithful;
    for (const auto& samples : strokes) {
      const auto outline = getStrokeOutline(samples, o);
      for (const Point& p : outline) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
      EXPECT_TRUE(drawable(getOutlinePathData(outline))) << getOutlinePathData(outline);
    }
  }
  // One corrupted sample costs only the points around it, not the rest.
  NativeOutlineOptions o;
  // The NaN sample is the second of five, and at least six outline points must remain.
  EXPECT_GE(getStrokeOutline(strokes[2], o).size(), 6u);
  // The path writer drops what it cannot write and keeps midpoints finite.
  const std::vector<Point> raw{{max, max}, {kNaN, 1}, {max, max}, {max, max}};
  EXPECT_TRUE(drawable(getOutlinePathData(raw)));
}

}  // namespace
}  // namespace quillex
