#include "quillex/perfect_freehand.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <optional>

#include "quillex/brush.hpp"
#include "quillex/ink_mode.hpp"
#include "quillex/path_text.hpp"
#include "quillex/portable_math.hpp"

// The path text must come out the same as the page's JavaScript drawing of
// the same stroke, so every formula below keeps the order of its
// floating-point operations, and the helpers mirror JavaScript's Math
// functions where the C library behaves differently.

namespace quillex {
namespace {

// Slightly more than half a turn, so that the round joins and caps overlap
// the sides instead of leaving a hairline gap.
constexpr double kRoundAngle = std::numbers::pi + 0.0001;
// How quickly simulated pressure follows the speed of the pen.
constexpr double kPressureChangeRate = 0.275;
// Points this close to the end are jitter from lifting the pen.
constexpr double kEndNoiseLength = 3;
// A lift point closer than this to the last kept point adds nothing visible.
constexpr double kReleaseTolerance = 0.01;

Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point mul(Point a, double k) { return {a.x * k, a.y * k}; }
Point perp(Point a) { return {a.y, -a.x}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
double distanceSquared(Point a, Point b) {
  const Point d = sub(a, b);
  return d.x * d.x + d.y * d.y;
}
double distance(Point a, Point b) { return math::hypot(a.y - b.y, a.x - b.x); }
Point unit(Point a) {
  const double length = math::hypot(a.x, a.y);
  return {a.x / length, a.y / length};
}
Point lerp(Point a, Point b, double t) { return add(a, mul(sub(b, a), t)); }

// The portable sine and cosine keep the native and WebAssembly builds in step.
Point rotate(Point p, Point centre, double angle) {
  const double s = math::sin(angle);
  const double c = math::cos(angle);
  const double dx = p.x - centre.x;
  const double dy = p.y - centre.y;
  return {dx * c - dy * s + centre.x, dx * s + dy * c + centre.y};
}

bool isFinite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// One usable sample, from either list of the stroke.
struct Entry {
  double x;
  double y;
  double pressure;
  PointerType pointerType;
  Phase phase;
};

std::vector<Entry> usableEntries(const StrokeView& stroke) {
  std::vector<Entry> entries;
  if (!stroke.rawPoints.empty()) {
    entries.reserve(stroke.rawPoints.size());
    for (const RawSample& s : stroke.rawPoints)
      if (std::isfinite(s.x) && std::isfinite(s.y)) entries.push_back({s.x, s.y, s.pressure, s.pointerType, s.phase});
  } else {
    entries.reserve(stroke.points.size());
    for (const StrokeSample& s : stroke.points)
      if (std::isfinite(s.x) && std::isfinite(s.y))
        entries.push_back({s.x, s.y, s.pressure, s.pointerType, Phase::None});
  }
  return entries;
}

double clampPressure(double pressure) { return std::isfinite(pressure) ? std::clamp(pressure, 0.0, 1.0) : 0.5; }

// An input point for the geometry; NaN pressure means "not known".
struct InputPoint {
  Point point;
  double pressure;
};

struct StrokePoint {
  Point point;
  double pressure;
  Point vector;  // unit vector back towards the previous stroke point
  double distance;
  double runningLength;
};

// Follows the input with a lag (streamline) and holds back points until the
// stroke is at least one brush size long, so a wobbly pen-down does not set
// the direction of the start cap.
std::vector<StrokePoint> strokePoints(std::vector<InputPoint> input, double streamline, double size, bool last) {
  if (input.empty()) return {};
  const double follow = 0.15 + (1 - streamline) * 0.85;
  if (input.size() == 2) {
    // A two-sample stroke would give too few points to turn; the in-between
    // points have no pressure of their own.
    const Point first = input[0].point;
    const Point second = input[1].point;
    input.resize(1);
    for (int k = 1; k <= 4; ++k) input.push_back({lerp(first, second, k / 4.0), kNaN});
  } else if (input.size() == 1) {
    input.push_back({{input[0].point.x + 1, input[0].point.y + 1}, input[0].pressure});
  }

  std::vector<StrokePoint> points;
  points.reserve(input.size());
  const double firstPressure = input[0].pressure >= 0 ? input[0].pressure : 0.25;
  points.push_back({input[0].point, firstPressure, {1, 1}, 0, 0});
  double runningLength = 0;
  bool longEnough = false;
  const std::size_t lastIndex = input.size() - 1;
  for (std::size_t i = 1; i <= lastIndex; ++i) {
    const Point previous = points.back().point;
    // A released stroke ends exactly where the pen left; a stroke in
    // progress keeps lagging so that its end does not jump about.
    const Point point = last && i == lastIndex ? input[i].point : lerp(previous, input[i].point, follow);
    if (point.x == previous.x && point.y == previous.y) continue;
    const double step = distance(point, previous);
    runningLength += step;
    if (i < lastIndex && !longEnough) {
      if (runningLength < size) continue;
      longEnough = true;
    }
    const double pressure = input[i].pressure >= 0 ? input[i].pressure : 0.5;
    points.push_back({point, pressure, unit(sub(previous, point)), step, runningLength});
  }
  points[0].vector = points.size() > 1 ? points[1].vector : Point{0, 0};
  return points;
}

// Turns the stroke points into the closed outline: left side, end cap, right
// side backwards, start cap.
std::vector<Point> outlinePoints(const std::vector<StrokePoint>& points, const PerfectFreehandConfig& config) {
  const double size = config.size;
  const double thinning = config.thinning;
  const std::size_t n = points.size();
  if (n == 0 || size <= 0) return {};

  const double totalLength = points[n - 1].runningLength;
  const double spacing = size * config.smoothing;
  const double minSpacing = spacing * spacing;
  const auto radiusAt = [&](double pressure) { return size * (0.5 - thinning * (0.5 - pressure)); };
  // Faster movement (longer steps) thins the line, as a real nib would.
  const auto simulated = [&](double previous, double step) {
    const double speed = math::jsMin(1, step / size);
    const double target = math::jsMin(1, 1 - speed);
    return math::jsMin(1, previous + (target - previous) * (speed * kPressureChangeRate));
  };

  // Warm up the pressure on the first points so that the start does not
  // begin with a blot.
  double previousPressure = points[0].pressure;
  for (std::size_t i = 0; i < std::min<std::size_t>(10, n); ++i) {
    const double pressure =
        config.simulatePressure ? simulated(previousPressure, points[i].distance) : points[i].pressure;
    previousPressure = (previousPressure + pressure) / 2;
  }

  double radius = radiusAt(points[n - 1].pressure);
  std::optional<double> firstRadius;
  Point previousVector = points[0].vector;
  Point lastLeft = points[0].point;
  Point lastRight = points[0].point;
  bool previousWasCorner = false;
  std::vector<Point> left;
  std::vector<Point> right;
  left.reserve(n + 28);
  right.reserve(n + 28);

  for (std::size_t i = 0; i < n; ++i) {
    const bool isLast = i == n - 1;
    const StrokePoint& current = points[i];
    if (!isLast && totalLength - current.runningLength < kEndNoiseLength) continue;

    double pressure = current.pressure;
    if (thinning != 0) {
      if (config.simulatePressure) pressure = simulated(previousPressure, current.distance);
      radius = radiusAt(pressure);
    } else {
      radius = size / 2;
    }
    if (!firstRadius) firstRadius = radius;
    radius = math::jsMax(0.01, radius);

    const Point point = current.point;
    const Point vector = current.vector;
    const Point nextVector = isLast ? vector : points[i + 1].vector;
    const double nextDot = isLast ? 1 : dot(vector, nextVector);
    const bool corner = dot(vector, previousVector) < 0 && !previousWasCorner;
    const bool nextCorner = nextDot < 0;

    if (corner || nextCorner) {
      // The pen turned back on itself: go round the point instead of
      // letting the sides cross into a spike.
      const Point offset = mul(perp(previousVector), radius);
      const double step = 1.0 / 13;
      for (double t = 0; t <= 1; t += step) {
        lastLeft = rotate(sub(point, offset), point, kRoundAngle * t);
        left.push_back(lastLeft);
        lastRight = rotate(add(point, offset), point, kRoundAngle * -t);
        right.push_back(lastRight);
      }
      if (nextCorner) previousWasCorner = true;
      continue;
    }
    previousWasCorner = false;

    if (isLast) {
      const Point offset = mul(perp(vector), radius);
      left.push_back(sub(point, offset));
      right.push_back(add(point, offset));
      continue;
    }

    // Offset along the bisector of the turn, and keep side points only once
    // they are a minimum spacing apart, which smooths the edges.
    const Point offset = mul(perp(lerp(nextVector, vector, nextDot)), radius);
    const Point leftCandidate = sub(point, offset);
    if (i <= 1 || distanceSquared(lastLeft, leftCandidate) > minSpacing) {
      left.push_back(leftCandidate);
      lastLeft = leftCandidate;
    }
    const Point rightCandidate = add(point, offset);
    if (i <= 1 || distanceSquared(lastRight, rightCandidate) > minSpacing) {
      right.push_back(rightCandidate);
      lastRight = rightCandidate;
    }
    previousPressure = pressure;
    previousVector = vector;
  }

  const Point first = points[0].point;
  const Point end = n > 1 ? points[n - 1].point : add(first, {1, 1});
  std::vector<Point> outline;

  if (n == 1) {
    // Nothing to join: a round dot around the only point.
    const double dotRadius = firstRadius && *firstRadius != 0 && !std::isnan(*firstRadius) ? *firstRadius : radius;
    const Point start = add(first, mul(unit(perp(sub(first, end))), -dotRadius));
    outline.reserve(13);
    for (int k = 1; k <= 13; ++k) outline.push_back(rotate(start, first, kRoundAngle * 2 * (k / 13.0)));
    return outline;
  }

  outline.reserve(left.size() + 29 + right.size() + 13);
  outline.insert(outline.end(), left.begin(), left.end());
  const Point endStart = add(end, mul(perp(mul(points[n - 1].vector, -1)), radius));
  const double endStep = 1.0 / 29;
  for (double t = endStep; t < 1; t += endStep) outline.push_back(rotate(endStart, end, kRoundAngle * 3 * t));
  outline.insert(outline.end(), right.rbegin(), right.rend());
  if (!right.empty())
    for (int k = 1; k <= 13; ++k) outline.push_back(rotate(right.front(), first, kRoundAngle * (k / 13.0)));
  return outline;
}

}  // namespace

bool isPerfectFreehandStroke(const StrokeView& stroke) {
  return stroke.perfectFreehandEngine && stroke.style == StrokeStyle::Pen && stroke.brush == BrushKind::Round;
}

namespace {

struct PreparedInput {
  std::vector<FreehandInputPoint> points;
  bool released = false;  // the samples end with the pen leaving the surface
};

PreparedInput prepareInput(const StrokeView& stroke) {
  const std::vector<Entry> entries = usableEntries(stroke);
  if (entries.empty()) return {};
  const std::size_t lastIndex = entries.size() - 1;
  const auto lift = std::find_if(entries.begin(), entries.end(),
                                 [](const Entry& e) { return e.phase == Phase::Up || e.phase == Phase::Cancel; });
  // A plain index (entries.size() when the pen never lifted): g++ 12 at -O3
  // misreads an optional index here as possibly uninitialised.
  const std::size_t liftIndex = static_cast<std::size_t>(lift - entries.begin());
  // Without an "up" sample, a last sample at pressure 0 is the pen leaving
  // the surface: its position counts, its pressure would pinch the end.
  const bool endsAtZero = entries[lastIndex].pressure == 0;

  PreparedInput prepared;
  std::vector<FreehandInputPoint>& input = prepared.points;
  input.reserve(entries.size() + 1);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i == liftIndex) continue;
    if (i == lastIndex && endsAtZero && entries.size() > 1) continue;
    const Entry& e = entries[i];
    input.push_back({e.x, e.y, clampPressure(e.pressure), e.pointerType});
  }

  const Entry* release = lift != entries.end() ? &*lift : endsAtZero ? &entries[lastIndex] : nullptr;
  prepared.released = release != nullptr;
  if (release != nullptr && !input.empty()) {
    const FreehandInputPoint end = input.back();
    if (math::hypot(release->x - end.x, release->y - end.y) > kReleaseTolerance)
      input.push_back({release->x, release->y, end.pressure, end.pointerType});
  }
  return prepared;
}

}  // namespace

std::vector<FreehandInputPoint> preparePerfectFreehandInput(const StrokeView& stroke) {
  return prepareInput(stroke).points;
}

bool shouldSimulatePressure(const StrokeView& stroke, std::span<const FreehandInputPoint> input) {
  if (!stroke.pressureEnabled) return false;
  // Mice and touch report no real pressure, and some pens only 0 or 1.
  return std::none_of(input.begin(), input.end(), [](const FreehandInputPoint& p) {
    return isPen(p.pointerType) && p.pressure > 0 && p.pressure < 1;
  });
}

PerfectFreehandConfig getPerfectFreehandConfig(const StrokeView& stroke, bool complete, bool pressureEnabled,
                                               bool simulatePressure) {
  const BrushProfile profile = getBrushProfile(stroke.brush);
  const ModeConfig mode = getModeConfig(stroke.inkMode);
  const double size = std::isnan(stroke.size) || stroke.size == 0 ? 2 : stroke.size;
  return {
      std::max(0.5, size) * profile.perfectFreehandSizeMultiplier,
      pressureEnabled ? profile.perfectFreehandThinning : 0,
      mode.smoothing,
      mode.streamline,
      pressureEnabled && simulatePressure,
      complete,
  };
}

std::vector<Point> getPerfectFreehandOutline(const StrokeView& stroke, bool complete) {
  if (!isPerfectFreehandStroke(stroke)) return {};
  const PreparedInput prepared = prepareInput(stroke);
  if (prepared.points.empty()) return {};
  // A stroke that ends with the pen's release ends exactly there, also when
  // it is drawn in progress as if the pen had just lifted.
  const PerfectFreehandConfig config = getPerfectFreehandConfig(
      stroke, complete || prepared.released, stroke.pressureEnabled, shouldSimulatePressure(stroke, prepared.points));

  std::vector<InputPoint> input;
  input.reserve(prepared.points.size());
  for (const FreehandInputPoint& p : prepared.points) input.push_back({{p.x, p.y}, p.pressure});
  std::vector<Point> outline =
      outlinePoints(strokePoints(std::move(input), config.streamline, config.size, config.last), config);
  std::erase_if(outline, [](Point p) { return !isFinite(p); });
  return outline;
}

std::string getFreehandOutlinePathData(std::span<const Point> outline) {
  if (outline.size() < 3) return {};
  std::string path;
  path.reserve(outline.size() * 36);
  path += 'M';
  appendRounded(path, outline[0].x);
  path += ' ';
  appendRounded(path, outline[0].y);
  for (std::size_t i = 1; i + 1 < outline.size(); ++i) {
    const Point control = outline[i];
    const Point next = outline[i + 1];
    path += " Q";
    appendRounded(path, control.x);
    path += ' ';
    appendRounded(path, control.y);
    path += ' ';
    // Halving each term first gives the same number as (a + b) / 2 but
    // cannot overflow for coordinates near the largest double.
    appendRounded(path, control.x / 2 + next.x / 2);
    path += ' ';
    appendRounded(path, control.y / 2 + next.y / 2);
  }
  path += " Z";
  return path;
}

std::string getPerfectFreehandPathData(const StrokeView& stroke, bool complete) {
  return getFreehandOutlinePathData(getPerfectFreehandOutline(stroke, complete));
}

}  // namespace quillex
