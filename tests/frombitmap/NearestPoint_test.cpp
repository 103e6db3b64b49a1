// The fit's nearest-point step taken for two samples at a time against one at a time, on seeded
// random quadratics and samples: the same parameters, bit for bit, whichever lane a sample is in.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "frombitmap/FatFit.h"

namespace engraving::testing {
namespace {

using namespace frombitmap;

struct CurveCase {
  const char* Name;
  // The three controls from a random start disc and a random scale.
  std::vector<Disc> (*Make)(std::mt19937& random);
};

double Uniform(std::mt19937& random, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(random);
}

Disc RandomDisc(std::mt19937& random, double spread) {
  return {Uniform(random, -spread, spread), Uniform(random, -spread, spread),
          Uniform(random, 0, spread / 4)};
}

const CurveCase Curves[] = {
    {"bend",
     [](std::mt19937& r) {
       return std::vector<Disc>{RandomDisc(r, 20), RandomDisc(r, 20), RandomDisc(r, 20)};
     }},
    // Collinear controls: a straight quadratic, whose second derivative lies along it.
    {"straight",
     [](std::mt19937& r) {
       const Disc a = RandomDisc(r, 20), b = RandomDisc(r, 20);
       const double k = Uniform(r, 0.1, 0.9);
       return std::vector<Disc>{
           a, {a.X + k * (b.X - a.X), a.Y + k * (b.Y - a.Y), a.R + k * (b.R - a.R)}, b};
     }},
    // A sharp fold: the middle control far out, where Newton steps are clamped to the ends.
    {"fold",
     [](std::mt19937& r) {
       const Disc a = RandomDisc(r, 2), b = RandomDisc(r, 2), m = RandomDisc(r, 200);
       return std::vector<Disc>{a, m, b};
     }},
    // One disc three times: no derivative, so no step is taken.
    {"point",
     [](std::mt19937& r) {
       const Disc a = RandomDisc(r, 20);
       return std::vector<Disc>{a, a, a};
     }},
};

TEST(FromBitmapNearestPoint, TwoAtATimeGivesTheParametersOfOneAtATime) {
  std::mt19937 random(20261221);
  for (const CurveCase& c : Curves) {
    SCOPED_TRACE(c.Name);
    std::size_t moved = 0;
    for (int trial = 0; trial < 400; ++trial) {
      const std::vector<Disc> curve = c.Make(random);
      // Odd and even counts, so that the last sample is sometimes taken alone.
      const std::size_t n = 1 + random() % 24;
      std::vector<Disc> samples;
      std::vector<double> t;
      for (std::size_t i = 0; i < n; ++i) {
        // Near the curve with a start near its parameter, as in a fit, where the steps converge
        // and stop early; or anywhere, from starts inside, at and beyond the ends.
        const int kind = int(random() % 5);
        if (kind == 0) {
          const double at = Uniform(random, 0, 1), u = 1 - at;
          const double a = u * u, b = 2 * u * at, d = at * at;
          samples.push_back(
              {a * curve[0].X + b * curve[1].X + d * curve[2].X + Uniform(random, -1, 1),
               a * curve[0].Y + b * curve[1].Y + d * curve[2].Y + Uniform(random, -1, 1),
               a * curve[0].R + b * curve[1].R + d * curve[2].R});
          t.push_back(at + Uniform(random, -0.05, 0.05));
          continue;
        }
        samples.push_back(RandomDisc(random, 25));
        t.push_back(kind == 1   ? Uniform(random, 0, 1)
                    : kind == 2 ? 0.0
                    : kind == 3 ? 1.0
                                : Uniform(random, -0.5, 1.5));
      }
      std::vector<double> fast = t, reference = t;
      detail::NearestOnQuadratic(samples, curve, fast, false);
      detail::NearestOnQuadratic(samples, curve, reference, true);
      for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(fast[i]), std::bit_cast<std::uint64_t>(reference[i]))
            << "trial " << trial << ", sample " << i << " of " << n << ": " << fast[i] << " vs "
            << reference[i];
        moved += reference[i] != t[i] ? 1 : 0;
      }
    }
    // Every kind but the lone point must have moved parameters for the comparison to mean much.
    if (std::string(c.Name) != "point")
      EXPECT_GT(moved, 1000u);
    else
      EXPECT_EQ(moved, 0u);
  }
}

}  // namespace
}  // namespace engraving::testing
