/*
 * Chooses one of three engines for a stroke and returns its path text, empty when the stroke has
 * no points. Perfect-freehand is tested first, then a brush nib, otherwise the native outline. The
 * two-argument overload gives the nib engine a fresh BrushPathBuilder, so nothing carries over
 * between calls.
 */
#include "quillex/stroke_path.hpp"

#include "quillex/native_outline.hpp"
#include "quillex/perfect_freehand.hpp"

namespace quillex {

StrokeEngine chooseStrokeEngine(const StrokeView& stroke) {
  // Order matters: a stroke that passes both tests is drawn as perfect-freehand.
  if (isPerfectFreehandStroke(stroke)) return StrokeEngine::PerfectFreehand;
  if (hasBrushNib(stroke)) return StrokeEngine::Nib;
  return StrokeEngine::Native;
}

std::string getStrokePathData(const StrokeView& stroke, bool complete, BrushPathBuilder& builder) {
  if (stroke.points.empty()) return {};
  switch (chooseStrokeEngine(stroke)) {
    case StrokeEngine::PerfectFreehand:
      return getPerfectFreehandPathData(stroke, complete);
    case StrokeEngine::Nib:
      return getBrushPathData(stroke, complete, builder);
    case StrokeEngine::Native:
      break;
  }
  return getOutlinePathData(getStrokeOutline(stroke.points, faithfulStrokeOptions(stroke, complete)));
}

std::string getStrokePathData(const StrokeView& stroke, bool complete) {
  BrushPathBuilder builder;
  return getStrokePathData(stroke, complete, builder);
}

}  // namespace quillex
