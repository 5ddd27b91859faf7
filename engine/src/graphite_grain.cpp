// The pencil texture: a fixed scatter of graphite dots on a 24-unit tile.
// The generator is fixed so every board, canvas and SVG export shows the
// same grain for the same stroke.
#include <cstdint>

#include "quillex/brush.hpp"

namespace quillex {

const std::array<GraphiteGrainDot, kGraphiteGrainCount>& graphiteGrain() {
  static const std::array<GraphiteGrainDot, kGraphiteGrainCount> kGrain = [] {
    std::array<GraphiteGrainDot, kGraphiteGrainCount> grain{};
    // Linear congruential generator; unsigned 32-bit wrap-around is the
    // modulus 2^32.
    std::uint32_t state = 73821;
    auto next = [&state] {
      state = state * 1664525u + 1013904223u;
      return state / 4294967296.0;
    };
    for (GraphiteGrainDot& dot : grain) {
      const double u1 = next();
      const double u2 = next();
      const double u3 = next();
      const double u4 = next();
      // Centres keep 0.8 from the edges and radii stay under 0.72, so no
      // dot is cut by the tile border and the repeat shows no seams.
      dot = {0.8 + 22.4 * u1, 0.8 + 22.4 * u2, 0.16 + 0.56 * u3, 0.25 + 0.6 * u4};
    }
    return grain;
  }();
  return kGrain;
}

}  // namespace quillex
