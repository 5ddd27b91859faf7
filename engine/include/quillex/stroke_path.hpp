// The engine choice: the stroke record alone decides which geometry draws it,
// so stored boards keep their exact look.
#pragma once

#include <string>

#include "quillex/brush.hpp"
#include "quillex/sample.hpp"

namespace quillex {

enum class StrokeEngine : std::uint8_t { PerfectFreehand = 0, Nib = 1, Native = 2 };

StrokeEngine chooseStrokeEngine(const StrokeView& stroke);

// SVG path data of a stroke in its engine; "" when there is nothing to draw.
// Nib strokes in progress grow incrementally through `builder`.
std::string getStrokePathData(const StrokeView& stroke, bool complete, BrushPathBuilder& builder);
std::string getStrokePathData(const StrokeView& stroke, bool complete);

}  // namespace quillex
