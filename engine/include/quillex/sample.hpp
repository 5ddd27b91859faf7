// Samples and strokes as the engine sees them: plain values over numbers.
// The page keeps the real records; the wrapper in ui/src/ink/engine.ts turns
// them into these views (missing or non-numeric fields become NaN).
#pragma once

#include <cstdint>
#include <limits>
#include <span>

namespace quillex {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Point {
  double x = 0;
  double y = 0;
};

enum class PointerType : std::uint8_t { Mouse = 0, Pen = 1, Touch = 2, Other = 3 };
enum class Phase : std::uint8_t { None = 0, Down = 1, Move = 2, Up = 3, Cancel = 4 };

// One pointer event as the core took it; fields exactly as reported (NaN where
// missing or not a number).
struct RawSample {
  double x = kNaN;
  double y = kNaN;
  double pressure = kNaN;
  double tiltX = kNaN;
  double tiltY = kNaN;
  double time = kNaN;
  PointerType pointerType = PointerType::Mouse;
  Phase phase = Phase::None;
};

// An entry of a stroke's `points`. Samples read back from stored boards may
// carry NaN in any field; every algorithm states its fallback.
struct StrokeSample {
  double x = 0;
  double y = 0;
  double time = 0;
  double pressure = 0.5;
  double tiltX = 0;
  double tiltY = 0;
  double velocity = 0;
  PointerType pointerType = PointerType::Mouse;
  // Only the synthetic fountain terminal carries a nib scale; NaN = absent.
  double nibScale = kNaN;
};

enum class StrokeStyle : std::uint8_t { None = 0, Pen = 1, Marker = 2, Pencil = 3, Other = 4 };
enum class BrushKind : std::uint8_t { None = 0, Round = 1, Fountain = 2, Pencil = 3, Marker = 4, Other = 5 };
enum class InkModeId : std::uint8_t { Unknown = 0, Raw = 1, Board = 2, Smooth = 3 };

// The fields of a stroke record that drawing and hit testing read.
struct StrokeView {
  std::span<const StrokeSample> points;
  std::span<const RawSample> rawPoints;
  double size = kNaN;  // the record's size when it is a number
  StrokeStyle style = StrokeStyle::None;
  BrushKind brush = BrushKind::None;
  double brushVersion = kNaN;          // brushVersion read as a number
  bool stabilizerOff = false;          // stabilizer is exactly false
  bool perfectFreehandEngine = false;  // renderEngine is "perfect-freehand-v1"
  double engineVersion = kNaN;
  double stabilizationVersion = kNaN;
  InkModeId inkMode = InkModeId::Unknown;
  bool pressureEnabled = true;  // false only when the record says false
};

inline bool isPen(PointerType type) { return type == PointerType::Pen; }

}  // namespace quillex
