// Brush tables and the nib geometry of a single sample: the ellipse a sample
// stamps, its support point, and the pointed tail of a fountain stroke.
#include "quillex/brush.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "quillex/portable_math.hpp"

namespace quillex {
namespace {

// Callers make sure `value` is not NaN (std::max would pass it through).
double clampTo(double value, double low, double high) { return std::min(std::max(value, low), high); }

bool hasFinitePosition(const StrokeSample& sample) { return std::isfinite(sample.x) && std::isfinite(sample.y); }

// The stroke size the nib scales with; records without a usable size draw
// like a 2-unit pen.
double nibSize(const StrokeView& stroke) { return std::isfinite(stroke.size) ? stroke.size : 2; }

}  // namespace

const std::array<BrushInfo, 4>& brushes() {
  static constexpr std::array<BrushInfo, 4> kBrushes{{
      {BrushKind::Round, "round"},
      {BrushKind::Fountain, "fountain"},
      {BrushKind::Pencil, "pencil"},
      {BrushKind::Marker, "marker"},
  }};
  return kBrushes;
}

BrushProfile getBrushProfile(BrushKind brush) {
  switch (brush) {
    case BrushKind::Fountain:
    case BrushKind::Pencil:
      return {1, 1, 0.52};
    default:
      return {1, 0.97, 0.52};  // round, and whatever the board does not know
  }
}

bool hasBrushNib(const StrokeView& stroke) {
  const bool nibBrush =
      stroke.brush == BrushKind::Round || stroke.brush == BrushKind::Fountain || stroke.brush == BrushKind::Pencil;
  return stroke.brushVersion >= 1 && nibBrush;
}

bool isTexturedBrush(const StrokeView& stroke) { return stroke.brushVersion >= 1 && stroke.brush == BrushKind::Pencil; }

Nib getBrushNib(const StrokeSample& sample, const StrokeView& stroke) {
  const double p = std::isfinite(sample.pressure) ? clampTo(sample.pressure, 0, 1) : 0.5;
  // Only a pen reports a real tilt; mice and fingers get the default axis.
  const bool pen = isPen(sample.pointerType);
  const double tx = pen && std::isfinite(sample.tiltX) ? sample.tiltX : 0;
  const double ty = pen && std::isfinite(sample.tiltY) ? sample.tiltY : 0;
  const double tau = clampTo(math::hypot(tx, ty) / 75, 0, 1);
  // An upright pen or a mouse holds the nib like a right hand does: major
  // axis from lower left to upper right on the screen.
  const double theta = tau > 0.02 ? math::atan2(ty, tx) : -std::numbers::pi / 4;
  const double s = nibSize(stroke);

  if (stroke.brushVersion >= 2) {
    const double b = std::max(0.1, s) * getBrushProfile(stroke.brush).nativeSizeMultiplier / 2;
    // Only the synthetic fountain tail shrinks its nib.
    const double sigma = std::isnan(sample.nibScale) ? 1 : clampTo(sample.nibScale, 0.035, 1);
    switch (stroke.brush) {
      case BrushKind::Round: {
        const double g = b * (0.38 + 0.9 * p) * sigma;
        return {g, g, 0};
      }
      case BrushKind::Pencil: {
        const double g = b * (0.34 + 0.76 * p) * sigma;
        return {g * (1 + 1.9 * tau), g * (0.62 - 0.16 * tau), theta};
      }
      default: {
        const double g = b * (0.32 + 1.02 * p) * sigma;
        return {g * (1 + 0.28 * tau), g * (0.34 - 0.08 * tau), theta};
      }
    }
  }

  // Older boards: rounder nibs, no nib scale.
  const double b = std::max(0.1, s) / 2;
  switch (stroke.brush) {
    case BrushKind::Pencil: {
      const double g = b * (0.5 + 0.7 * p);
      return {g * (1 + 2 * tau), g * (0.8 - 0.25 * tau), theta};
    }
    case BrushKind::Fountain: {
      const double g = b * (0.55 + 0.9 * p);
      return {g * (1 + 0.45 * tau), g * (0.46 - 0.12 * tau), theta};
    }
    default: {
      const double g = b * (0.55 + 0.9 * p);
      return {g * (1 + 0.35 * tau), g * (1 - 0.2 * tau), theta};
    }
  }
}

Point support(const Nib& nib, double dx, double dy) {
  const double cosA = math::cos(nib.angle);
  const double sinA = math::sin(nib.angle);
  // The direction in the nib's own frame, where the ellipse is axis-aligned.
  const double a = dx * cosA + dy * sinA;
  const double c = -dx * sinA + dy * cosA;
  double k = math::hypot(nib.rx * a, nib.ry * c);
  if (k == 0) k = 1;
  double x = nib.rx * nib.rx * a / k;
  double y = nib.ry * nib.ry * c / k;
  if (!std::isfinite(x) || !std::isfinite(y)) {
    // Gigantic nibs overflow rx²; the same point with the division first.
    x = nib.rx * (nib.rx * a / k);
    y = nib.ry * (nib.ry * c / k);
  }
  return {x * cosA - y * sinA, x * sinA + y * cosA};
}

std::optional<StrokeSample> getFountainTerminal(std::span<const StrokeSample> points, const StrokeView& stroke) {
  if (!(stroke.brushVersion >= 2) || stroke.brush != BrushKind::Fountain || points.size() < 2) return std::nullopt;
  const StrokeSample& z = points.back();
  if (!hasFinitePosition(z)) return std::nullopt;
  // The tail follows the last real movement; jitter at the pen's lift-off
  // (anything within 0.15 of the end) says nothing about the direction.
  for (std::size_t i = points.size() - 1; i-- > 0;) {
    const StrokeSample& w = points[i];
    if (!hasFinitePosition(w)) continue;
    const double dx = z.x - w.x;
    const double dy = z.y - w.y;
    const double length = math::hypot(dx, dy);
    if (!(length > 0.15)) continue;
    if (!std::isfinite(length)) return std::nullopt;  // points too far apart to measure
    const double s = nibSize(stroke);
    const double k = clampTo(std::min(std::max(0.24 * s, 0.34 * length), 0.48 * s), 0.45, 3.8);
    StrokeSample terminal = z;
    terminal.x = z.x + dx / length * k;
    terminal.y = z.y + dy / length * k;
    terminal.nibScale = 0.055;
    if (!hasFinitePosition(terminal)) return std::nullopt;
    return terminal;
  }
  return std::nullopt;
}

}  // namespace quillex
