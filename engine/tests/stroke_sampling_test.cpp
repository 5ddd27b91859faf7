/*
 * Tests the stage that turns raw pointer events into stroke points. It covers normalizeSample
 * alone (choosing pressure, simulating it from speed, repairing bad times and tilt), InkGesture's
 * begin, add and finish sequence with interpolation and refusals, and StrokeStabilizer's
 * filtering. Each normalizeSample call takes the previous normalized sample, or nullptr for the
 * first, and each test builds its own gesture or stabilizer.
 */
#include "quillex/stroke_sampling.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quillex {
namespace {

// Fields not set here keep RawSample's default values; tests that need tilt set it afterwards.
RawSample raw(double x, double y, double time, PointerType type, double pressure, Phase phase) {
  RawSample r;
  r.x = x;
  r.y = y;
  r.time = time;
  r.pointerType = type;
  r.pressure = pressure;
  r.phase = phase;
  return r;
}

// With the stabilizer off, point positions are the raw ones, so interpolation can be checked
// exactly.
InkGestureOptions rawMode() {
  InkGestureOptions options;
  options.stabilizerEnabled = false;
  return options;
}

// Mouse and touch ignore the reported value and start at 0.48 with pressure on; with it off every
// pointer gets 0.5; a pen's value is used but clamped, so 1.8 becomes 1.0.
TEST(StrokeSampling, FirstPressureByPointerAndSwitch) {
  struct Case {
    PointerType type;
    double reported;
    bool pressureOn;
    double expected;
  } cases[] = {
      {PointerType::Mouse, 0, true, 0.48},  {PointerType::Mouse, 0, false, 0.5}, {PointerType::Touch, 1, true, 0.48},
      {PointerType::Pen, 0.7, true, 0.7},   {PointerType::Pen, 1.8, true, 1.0},  {PointerType::Pen, 0.7, false, 0.5},
      {PointerType::Pen, kNaN, true, 0.48},  // a pen without usable pressure is simulated
  };
  for (const Case& c : cases) {
    const StrokeSample s =
        normalizeSample(raw(1, 2, 10, c.type, c.reported, Phase::Down), nullptr, {c.pressureOn, false}, 0);
    EXPECT_DOUBLE_EQ(s.pressure, c.expected) << static_cast<int>(c.type) << " " << c.reported;
    // A first sample has no previous one to measure speed from, so its velocity is 0.
    EXPECT_EQ(s.velocity, 0);
  }
}

TEST(StrokeSampling, SimulatedPressureFollowsSpeed) {
  StrokeSample p = normalizeSample(raw(0, 0, 0, PointerType::Mouse, 0, Phase::Down), nullptr, {}, 0);
  // 10 units in 10 ms: v = 1, velocity = v (previous velocity 0), target 0.51.
  const StrokeSample s = normalizeSample(raw(10, 0, 10, PointerType::Mouse, 0, Phase::Move), &p, {}, 0);
  EXPECT_DOUBLE_EQ(s.velocity, 1);
  // Pressure moves 26% of the way toward the target: 0.48 + 0.03 * 0.26 = 0.4878.
  EXPECT_DOUBLE_EQ(s.pressure, 0.48 + (0.51 - 0.48) * 0.26);
  // A second step smooths the speed estimate: 1 + (3 - 1) * 0.36.
  const StrokeSample t = normalizeSample(raw(40, 0, 20, PointerType::Mouse, 0, Phase::Move), &s, {}, 0);
  EXPECT_DOUBLE_EQ(t.velocity, 1 + (3 - 1) * 0.36);
  // The raw speed is 30 units in 10 ms = 3, so velocity is 1.72 and the target is 0.82 - 0.31 *
  // 1.72 = 0.2868, below the previous pressure.
  EXPECT_DOUBLE_EQ(t.pressure, s.pressure + (0.82 - 0.31 * t.velocity - s.pressure) * 0.26);  // faster: thinner
}

TEST(StrokeSampling, BadTimesAndTilt) {
  RawSample r = raw(0, 0, kNaN, PointerType::Pen, 0.5, Phase::Down);
  r.tiltX = kNaN;
  r.tiltY = 12;
  // The fourth argument replaces a time that isn't a number; a NaN tilt becomes 0 while a real one
  // is kept.
  const StrokeSample first = normalizeSample(r, nullptr, {}, 1234);
  EXPECT_EQ(first.time, 1234);
  EXPECT_EQ(first.tiltX, 0);
  EXPECT_EQ(first.tiltY, 12);
  // Zero and negative time steps count as 1 ms.
  const StrokeSample same = normalizeSample(raw(3, 4, 1234, PointerType::Pen, 0.5, Phase::Move), &first, {}, 0);
  // A distance of 5 over a zero step, taken as 1 ms, gives 5; the 234 ms step backwards below is
  // treated the same way.
  EXPECT_DOUBLE_EQ(same.velocity, 5);
  const StrokeSample back = normalizeSample(raw(3, 4, 1000, PointerType::Pen, 0.5, Phase::Move), &first, {}, 0);
  EXPECT_DOUBLE_EQ(back.velocity, 5);
}

TEST(InkGesture, PenEndKeepsPressureOfThePointBefore) {
  InkGesture gesture(rawMode());
  gesture.begin(raw(0, 0, 0, PointerType::Pen, 0.6, Phase::Down), 0);
  gesture.add(raw(2, 0, 8, PointerType::Pen, 0.8, Phase::Move), 0);
  const double before = gesture.points().back().pressure;
  gesture.finish(raw(3, 0, 16, PointerType::Pen, 0, Phase::Up), 0);
  ASSERT_EQ(gesture.points().size(), 3u);
  // A pen's pressure is smoothed 34% toward the reported value: 0.6 + 0.2 * 0.34 = 0.668.
  EXPECT_DOUBLE_EQ(gesture.points()[1].pressure, 0.6 + (0.8 - 0.6) * 0.34);
  // The up event reports pressure 0, yet the final point copies the pressure before it; the up
  // sample is still kept raw.
  EXPECT_EQ(gesture.points().back().pressure, before);
  EXPECT_EQ(gesture.rawPoints().size(), 3u);
  EXPECT_EQ(gesture.rawPoints().back().phase, Phase::Up);
}

TEST(InkGesture, InterpolationWithFilterOff) {
  struct Case {
    double dx;
    std::size_t added;
  } cases[] = {{3, 1}, {3.25, 1}, {3.5, 2}, {50, 15}, {200, 32}, {5000, 32}};
  for (const Case& c : cases) {
    InkGesture gesture(rawMode());
    gesture.begin(raw(10, 10, 0, PointerType::Mouse, 0, Phase::Down), 0);
    gesture.add(raw(10 + c.dx, 10, 100, PointerType::Mouse, 0, Phase::Move), 0);
    const auto& points = gesture.points();
    ASSERT_EQ(points.size(), 1 + c.added) << c.dx;
    EXPECT_EQ(points.back().x, 10 + c.dx);
    EXPECT_EQ(points.back().y, 10);
    const double step = c.dx / static_cast<double>(c.added);
    for (std::size_t k = 1; k < points.size(); ++k) EXPECT_NEAR(points[k].x - points[k - 1].x, step, 1e-9) << c.dx;
  }
}

TEST(InkGesture, RawModeKeepsRawPositions) {
  InkGesture gesture(rawMode());
  const double xs[] = {0, 1.5, 2.25, 3.5};
  gesture.begin(raw(xs[0], 0, 0, PointerType::Pen, 0.5, Phase::Down), 0);
  for (int i = 1; i < 4; ++i) gesture.add(raw(xs[i], 0.5 * i, 8.0 * i, PointerType::Pen, 0.5, Phase::Move), 0);
  ASSERT_EQ(gesture.points().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(gesture.points()[i].x, xs[i]);
    EXPECT_EQ(gesture.points()[i].y, 0.5 * i);
  }
}

TEST(InkGesture, TapLeavesOnePointAndTwoRawSamples) {
  InkGesture gesture;
  gesture.begin(raw(5, 5, 0, PointerType::Mouse, 0, Phase::Down), 0);
  gesture.finish(raw(5, 5, 90, PointerType::Mouse, 0, Phase::Up), 0);
  // With no movement, the up sample adds no point but is still kept in rawPoints.
  EXPECT_EQ(gesture.points().size(), 1u);
  EXPECT_EQ(gesture.rawPoints().size(), 2u);
}

TEST(InkGesture, MisuseIsRefusedWithoutChange) {
  InkGesture gesture;
  EXPECT_EQ(gesture.add(raw(0, 0, 0, PointerType::Pen, 0.5, Phase::Move), 0), GestureError::NotActive);
  EXPECT_EQ(gesture.finish(raw(0, 0, 0, PointerType::Pen, 0.5, Phase::Up), 0), GestureError::NotActive);
  EXPECT_TRUE(gesture.rawPoints().empty());
  EXPECT_EQ(gesture.begin(raw(0, 0, 0, PointerType::Pen, 0.5, Phase::Down), 0), GestureError::None);
  EXPECT_EQ(gesture.begin(raw(0, 0, 0, PointerType::Pen, 0.5, Phase::Down), 0), GestureError::AlreadyBegun);
  EXPECT_EQ(gesture.finish(raw(1, 0, 5, PointerType::Pen, 0.5, Phase::Up), 0), GestureError::None);
  EXPECT_EQ(gesture.add(raw(2, 0, 9, PointerType::Pen, 0.5, Phase::Move), 0), GestureError::NotActive);
  // Only the accepted down and up were recorded; each refused call left rawPoints untouched.
  EXPECT_EQ(gesture.rawPoints().size(), 2u);
}

TEST(InkGesture, SamplesWithoutPositionAreKeptRawOnly) {
  InkGesture gesture;
  gesture.begin(raw(kNaN, 0, 0, PointerType::Pen, 0.5, Phase::Down), 0);
  gesture.add(raw(4, kNaN, 4, PointerType::Pen, 0.5, Phase::Move), 0);
  // Coordinates of ±1e300 make distances overflow; the checks below require that no NaN position
  // or non-finite pressure reaches points.
  gesture.add(raw(1e300, -1e300, 8, PointerType::Pen, 0.5, Phase::Move), 0);
  gesture.add(raw(-1e300, 1e300, 9, PointerType::Pen, 0.5, Phase::Move), 0);
  gesture.finish(raw(2, 2, 10, PointerType::Pen, 0.5, Phase::Up), 0);
  EXPECT_EQ(gesture.rawPoints().size(), 5u);
  for (const StrokeSample& s : gesture.points()) {
    EXPECT_FALSE(std::isnan(s.x) || std::isnan(s.y));
    EXPECT_TRUE(std::isfinite(s.pressure));
  }
}

TEST(StrokeStabilizer, FiltersSlowMovementAndReleasesAfterPause) {
  StabilizerOptions options;  // a weak filter that lags far behind the pen
  options.baseFrequency = 1;
  // With no speed term the filter stays at its weak base frequency, so it is the lag limit that
  // moves the point.
  options.speedFrequency = 0;
  StrokeStabilizer stabilizer(options);
  StrokeSample s;
  s.time = 0;
  stabilizer.sample(s);  // the first sample is never moved
  s.x = 10;
  s.time = 16;
  const StrokeSample lagging = stabilizer.sample(s);
  // The lag limit holds the filtered point within 0.8 screen pixels.
  EXPECT_NEAR(lagging.x, 10 - 0.8, 1e-9);
  s.x = 20;
  // 81 ms after the previous sample counts as a pause here, so the output jumps straight to the
  // raw position.
  s.time = 16 + 81;
  EXPECT_EQ(stabilizer.sample(s).x, 20);  // after a pause: taken as is
}

TEST(StrokeStabilizer, JitterIsHeldAndFinishStaysOnTheFilter) {
  StabilizerOptions options;
  // A lag limit of 100 is far beyond these moves, so only the filter and the jitter rule act.
  options.maxLag = 100;
  StrokeStabilizer stabilizer(options);
  StrokeSample s;
  s.time = 0;
  stabilizer.sample(s);
  s.x = 0.2;  // below the jitter distance, slow, soon after
  s.time = 10;
  EXPECT_EQ(stabilizer.sample(s).x, 0);
  s.x = 5;
  s.time = 20;
  const StrokeSample moved = stabilizer.sample(s);
  EXPECT_GT(moved.x, 0);
  EXPECT_LT(moved.x, 5);
  EXPECT_EQ(stabilizer.finish(s).x, moved.x);  // same position: the end stays where the filter was
}

TEST(StrokeStabilizer, SharpTurnFollowsAlmostAtOnce) {
  StabilizerOptions options;
  options.maxLag = 1000;
  options.baseFrequency = 1;
  options.speedFrequency = 0;
  StrokeStabilizer stabilizer(options);
  StrokeSample s;
  s.time = 0;
  stabilizer.sample(s);
  s.x = 10;
  s.time = 10;
  const StrokeSample straight = stabilizer.sample(s);
  EXPECT_LT(straight.x, 1);  // weak filter frequency: barely moves
  s.y = 10;
  s.time = 20;  // a right angle turn
  const StrokeSample turned = stabilizer.sample(s);
  // At a right angle the filter closes 94% of the gap at once, so y reaches 9.4.
  EXPECT_NEAR(turned.y, 0 + 0.94 * 10, 1e-9);
}

}  // namespace
}  // namespace quillex
