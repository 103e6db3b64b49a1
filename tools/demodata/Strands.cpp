#include "tools/demodata/Strands.h"

#include <algorithm>
#include <cmath>

namespace demodata {

namespace {

// How far a strand's edge stays inside the outline, against the thick curve's radius: strands
// follow the axis at a fraction of the way to the outline, which only approximates it, and must
// not stand out of it as bumps.
constexpr double Inset = 0.01;

// A strand's radius against the thick curve's at the same disc: its innermost layer, a layer's
// share of its radius either side of its axis, is a quarter wider than the gap between two
// neighbouring strands' axes. As a fixed part of the thick curve's radius it thins with a limb
// and keeps covering it.
double Thinness(int count, int layers) {
  const double cover = 1.25 * layers;
  return cover / (count - 1 + cover);
}

Disc BezierDisc(const Disc& a, const Disc& m, const Disc& b, double t) {
  return Lerp(Lerp(a, m, t), Lerp(m, b, t), t);
}

// The unit vector from the axis of the thick curve (a, m, b) at t to where its outline touches
// the disc there, on the left of the axis for side 1 and on the right for -1: off the normal
// towards the thinner end by as much as the radius changes along the axis.
Vec OutlineDirection(const Disc& a, const Disc& m, const Disc& b, double t, double side) {
  const Vec axis = (m.Centre() - a.Centre()) * (2 * (1 - t)) + (b.Centre() - m.Centre()) * (2 * t);
  const double growth = (m.R - a.R) * 2 * (1 - t) + (b.R - m.R) * 2 * t;
  const double slope = std::clamp(growth / std::max(Length(axis), 1e-9), -0.95, 0.95);
  const Vec along = Normalized(axis);
  return along * -slope + Perp(along) * (side * std::sqrt(1 - slope * slope));
}

}  // namespace

std::vector<Strand> StrandsAlong(const std::vector<Disc>& chain, int count, int layers) {
  const std::size_t last = chain.size() - 1, pieces = last / 2;
  const double thin = Thinness(count, layers);
  std::vector<Strand> strands;
  for (int k = 0; k < count; ++k) {
    const double u = -1 + 2.0 * k / (count - 1), side = u < 0 ? -1 : 1;
    auto at = [&](std::size_t piece, double t) {
      const Disc &a = chain[2 * piece], &m = chain[2 * piece + 1], &b = chain[2 * piece + 2];
      const Disc d = BezierDisc(a, m, b, t);
      const double reach = std::abs(u) * d.R * (1 - thin - Inset);
      return d.Centre() + OutlineDirection(a, m, b, t, side) * reach;
    };
    auto end = [&](std::size_t i, double outwards) {
      const Disc& d = chain[i];
      const Vec along =
          Normalized(chain[i == 0 ? 1 : i].Centre() - chain[i == 0 ? 0 : i - 1].Centre());
      const double r = d.R * thin, reach = d.R * (1 - Inset) - r;
      const double across = std::sqrt(std::max(0.0, 1 - u * u));
      return Disc(d.Centre() + Perp(along) * (u * reach) + along * (outwards * reach * across), r);
    };
    Strand s{u, {end(0, -1)}};
    for (std::size_t p = 0; p < pieces; ++p) {
      const Disc to = p + 1 == pieces
                          ? end(last, 1)
                          : Disc((at(p, 1) + at(p + 1, 0)) * 0.5, chain[2 * p + 2].R * thin);
      const Vec middle = at(p, 0.5) * 2 - (s.Discs.back().Centre() + to.Centre()) * 0.5;
      s.Discs.emplace_back(middle, chain[2 * p + 1].R * thin);
      s.Discs.push_back(to);
    }
    strands.push_back(std::move(s));
  }
  return strands;
}

double StrandShade(double u) {
  constexpr double Edge = 0.5, Light = 1.12, Crest = 0.25;
  const double along = u >= Crest ? (u - Crest) / (1 - Crest) : (Crest - u) / (1 + Crest);
  return Edge + (Light - Edge) * std::cos(Pi / 2 * along);
}

}  // namespace demodata
