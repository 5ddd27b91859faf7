// Ink modes: how strongly the stabiliser filters a stroke, and the matching
// perfect-freehand outline settings.
#pragma once

#include <array>
#include <string_view>

#include "quillex/sample.hpp"

namespace quillex {

// The page owns the names people read; the engine knows a mode by its name.
struct InkMode {
  InkModeId id;
  std::string_view name;
  bool stabilizerEnabled;
  double baseFrequency;
  double speedFrequency;
  double jitterDistance;
  double maxLag;
};

struct ModeConfig {
  double streamline;
  double smoothing;
};

inline constexpr InkModeId kDefaultInkMode = InkModeId::Smooth;

const std::array<InkMode, 3>& inkModes();

// The mode of the given id; an unknown id gives the "smooth" mode.
const InkMode& getInkMode(InkModeId id);

// Outline settings of a mode; an unknown id gives the "board" row.
ModeConfig getModeConfig(InkModeId id);

}  // namespace quillex
