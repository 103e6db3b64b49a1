// A seeded source of uniform doubles for the randomised render tests, the same sequence on
// every machine for a given seed.
#pragma once

#include <cstdint>
#include <random>

namespace engraving::testing {

class Random {
 public:
  explicit Random(std::uint32_t seed) : Engine_(seed) {}
  double Uniform(double lo, double hi) { return lo + (hi - lo) * (Engine_() / 4294967296.0); }

 private:
  std::mt19937 Engine_;
};

}  // namespace engraving::testing
