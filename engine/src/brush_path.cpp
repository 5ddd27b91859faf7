// The SVG path of a nib stroke: an ellipse per sample and, between
// consecutive samples, the band that spans both nibs across the movement.
// Every subpath runs the same way round, so the non-zero fill paints their
// union without holes where they overlap.
#include <array>
#include <cmath>
#include <numbers>

#include "quillex/brush.hpp"
#include "quillex/path_text.hpp"
#include "quillex/portable_math.hpp"

namespace quillex {
namespace {

bool hasFinitePosition(const StrokeSample& sample) { return std::isfinite(sample.x) && std::isfinite(sample.y); }

template <std::size_t N>
bool allFinite(const std::array<double, N>& values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

void appendPair(std::string& out, double x, double y) {
  appendRounded(out, x);
  out.push_back(' ');
  appendRounded(out, y);
}

// Two half-ellipses from one end of the rx axis to the other and back. A nib
// too large to write (overflowing coordinates) is left out rather than
// written as a non-number the renderer would reject.
void appendEllipse(std::string& out, const StrokeSample& centre, const Nib& nib) {
  const double hx = nib.rx * math::cos(nib.angle);
  const double hy = nib.rx * math::sin(nib.angle);
  const double degrees = nib.angle * 180 / std::numbers::pi;
  const std::array<double, 7> v{centre.x + hx, centre.y + hy, centre.x - hx, centre.y - hy, nib.rx, nib.ry, degrees};
  if (!allFinite(v)) return;
  auto appendArc = [&](double x, double y) {
    out.push_back('A');
    appendRounded(out, v[4]);
    out.push_back(' ');
    appendRounded(out, v[5]);
    out.push_back(' ');
    appendRounded(out, v[6]);
    out += " 1 1 ";
    appendPair(out, x, y);
  };
  out.push_back('M');
  appendPair(out, v[0], v[1]);
  appendArc(v[2], v[3]);
  appendArc(v[0], v[1]);
  out.push_back('Z');
}

// The quadrilateral joining the two nibs' outermost points on either side of
// the segment a→b. Samples closer than 0.0001 add nothing but rounding noise.
void appendBand(std::string& out, const StrokeSample& a, const Nib& ea, const StrokeSample& b, const Nib& eb) {
  const double length = math::hypot(b.x - a.x, b.y - a.y);
  if (!(length > 0.0001) || !std::isfinite(length)) return;
  const double nx = -(b.y - a.y) / length;
  const double ny = (b.x - a.x) / length;
  const Point ya = support(ea, nx, ny);
  const Point yb = support(eb, nx, ny);
  const std::array<double, 8> v{a.x - ya.x, a.y - ya.y, b.x - yb.x, b.y - yb.y,
                                b.x + yb.x, b.y + yb.y, a.x + ya.x, a.y + ya.y};
  if (!allFinite(v)) return;
  out.push_back('M');
  appendPair(out, v[0], v[1]);
  out.push_back('L');
  appendPair(out, v[2], v[3]);
  out.push_back('L');
  appendPair(out, v[4], v[5]);
  out.push_back('L');
  appendPair(out, v[6], v[7]);
  out.push_back('Z');
}

// The pieces point i contributes: the band from the point before it, then
// its own ellipse. They depend on points i-1 and i only, which is what lets
// a stroke in progress grow its path without redoing the earlier samples.
// A sample without a position draws nothing and breaks the band chain.
void appendPointPieces(std::string& out, std::span<const StrokeSample> points, std::size_t i,
                       const StrokeView& stroke) {
  const StrokeSample& b = points[i];
  if (!hasFinitePosition(b)) return;
  const Nib eb = getBrushNib(b, stroke);
  if (i > 0 && hasFinitePosition(points[i - 1]))
    appendBand(out, points[i - 1], getBrushNib(points[i - 1], stroke), b, eb);
  appendEllipse(out, b, eb);
}

bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool sameSample(const StrokeSample& a, const StrokeSample& b) {
  return sameNumber(a.x, b.x) && sameNumber(a.y, b.y) && sameNumber(a.time, b.time) &&
         sameNumber(a.pressure, b.pressure) && sameNumber(a.tiltX, b.tiltX) && sameNumber(a.tiltY, b.tiltY) &&
         sameNumber(a.velocity, b.velocity) && a.pointerType == b.pointerType && sameNumber(a.nibScale, b.nibScale);
}

}  // namespace

std::string buildBrushPath(std::span<const StrokeSample> points, const StrokeView& stroke) {
  std::string out;
  for (std::size_t i = 0; i < points.size(); ++i) appendPointPieces(out, points, i, stroke);
  return out;
}

void BrushPathBuilder::reset() {
  count_ = 0;
  last_.reset();
  path_.clear();
}

std::string_view BrushPathBuilder::append(std::span<const StrokeSample> points, const StrokeView& stroke) {
  // A shorter stroke (undo of the tail, a restarted gesture) or a changed
  // last consumed sample means the cached text no longer describes it.
  if (points.size() < count_ || (count_ > 0 && !sameSample(points[count_ - 1], *last_))) reset();
  const std::size_t start = path_.size();
  for (std::size_t i = count_; i < points.size(); ++i) appendPointPieces(path_, points, i, stroke);
  if (points.size() > count_) {
    count_ = points.size();
    last_ = points.back();
  }
  return std::string_view(path_).substr(start);
}

std::string getBrushPathData(const StrokeView& stroke, bool complete, BrushPathBuilder& builder) {
  if (!hasBrushNib(stroke) || stroke.points.empty()) return {};
  if (complete) {
    // A finished fountain stroke gets its pointed tail. The tail is not a
    // stored sample, so this path bypasses the live builder entirely.
    if (const std::optional<StrokeSample> terminal = getFountainTerminal(stroke.points, stroke)) {
      std::string out = buildBrushPath(stroke.points, stroke);
      const std::array<StrokeSample, 2> tail{stroke.points.back(), *terminal};
      appendPointPieces(out, tail, 1, stroke);
      return out;
    }
  }
  builder.append(stroke.points, stroke);
  return builder.path();
}

}  // namespace quillex
