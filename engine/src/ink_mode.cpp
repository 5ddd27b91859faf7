/*
 * Keeps a fixed table of three ink modes and looks modes up by id. getModeConfig returns a
 * separate pair of numbers for each mode, and any id other than Raw or Smooth gets the Board pair.
 */
#include "quillex/ink_mode.hpp"

namespace quillex {

const std::array<InkMode, 3>& inkModes() {
  // "raw" keeps the stabiliser's defaults but switches the filter off.
  static constexpr std::array<InkMode, 3> kModes{{
      {InkModeId::Raw, "raw", false, 7, 78, 0.35, 0.8},
      {InkModeId::Board, "board", true, 7, 78, 0.35, 0.8},
      {InkModeId::Smooth, "smooth", true, 4.5, 52, 0.5, 1.35},
  }};
  return kModes;
}

const InkMode& getInkMode(InkModeId id) {
  for (const InkMode& mode : inkModes())
    if (mode.id == id) return mode;
  // An id that matches no entry falls back to "smooth", the third entry.
  return inkModes()[2];
}

ModeConfig getModeConfig(InkModeId id) {
  switch (id) {
    case InkModeId::Raw:
      return {0, 0.35};
    case InkModeId::Smooth:
      return {0.55, 0.65};
    default:
      return {0.35, 0.5};
  }
}

}  // namespace quillex
