// Curves of values an engraving file can hold that have made renderers hang, overflow or divide
// by zero: NaN, infinities, negative and sign-changing radii, the f32 extremes, huge folds,
// denormals. The aliased and the anti-aliased robustness tests paint every one of them.
#pragma once

#include <limits>
#include <vector>

#include "tests/support/EngravingBuilder.h"

namespace engraving::testing {

struct HostileCase {
  const char* Name;
  std::vector<DiscValues> Discs;
};

inline std::vector<HostileCase> HostileCases() {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  const double Inf = std::numeric_limits<double>::infinity();
  return {
      {"NaNCentre", {{NaN, 10, 5}, {30, NaN, 5}, {20, 20, 5}}},
      {"NaNRadius", {{10, 10, NaN}, {30, 10, 5}, {20, 20, 5}}},
      {"NaNStraight", {{NaN, NaN, NaN}, {30, 10, 5}}},
      {"InfiniteCentre", {{Inf, 10, 5}, {30, 10, 5}, {20, 20, 5}}},
      {"OppositeInfinities", {{Inf, -Inf, 5}, {-Inf, Inf, 5}, {20, 20, 5}}},
      {"InfiniteRadius", {{10, 10, Inf}, {30, 10, 5}, {20, 20, -Inf}}},
      {"InfiniteStraight", {{Inf, 10, 5}, {30, 10, Inf}}},
      {"NegativeRadii", {{10, 10, -8}, {30, 20, -3}, {50, 10, -8}}},
      {"NegativeStraight", {{10, 10, -8}, {50, 30, 4}}},
      {"SignChangingRadius", {{0, 24, 20}, {32, 24, -40}, {64, 24, 20}}},
      {"FloatMaxCoordinates",
       {{3.4e38, -3.4e38, 3.4e38}, {-3.4e38, 3.4e38, 1}, {3.4e38, 3.4e38, -3.4e38}}},
      {"HugeFold", {{0, 0, 5e37}, {6e37, 0, 5e37}, {6e37, 6e37, 5e37}}},
      {"HugeRadiusTinyCurve", {{10, 10, 1e38}, {11, 10, 1e38}, {12, 11, 1e38}}},
      {"LongCurveFoldingAtTheEnd", {{0, 0, 500}, {100000, 0, 500}, {100000, 1000, 500}}},
      {"Denormals", {{1e-310, 0, 1e-310}, {2e-310, 1e-320, 0}, {0, 1e-310, 5e-324}}},
      {"AllZero", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
  };
}

}  // namespace engraving::testing
