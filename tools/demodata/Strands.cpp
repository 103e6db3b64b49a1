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
// towards the thinner end by as much as the radius changes along the axis. Where the radius
// changes nearly as fast as the axis moves, the disc has almost no outline beside it; the
// direction is then kept a little off the axis.
Vec OutlineDirection(const Disc& a, const Disc& m, const Disc& b, double t, double side) {
  const Vec axis = (m.Centre() - a.Centre()) * (2 * (1 - t)) + (b.Centre() - m.Centre()) * (2 * t);
  const double growth = (m.R - a.R) * 2 * (1 - t) + (b.R - m.R) * 2 * t;
  const double slope = std::clamp(growth / std::max(Length(axis), 1e-9), -0.95, 0.95);
  const Vec along = Normalized(axis);
  return along * -slope + Perp(along) * (side * std::sqrt(1 - slope * slope));
}

// The line that strand u follows along a chain, and its discs at the chain's joints and ends.
class StrandPath {
 public:
  StrandPath(const std::vector<Disc>& chain, double thin, double u)
      : Chain_(chain), Thin_(thin), U_(u), Side_(u < 0 ? -1 : 1) {}

  // The strand's point at t along the chain's curve `piece`.
  Vec At(std::size_t piece, double t) const {
    const Disc d = BezierDisc(Chain_[2 * piece], Chain_[2 * piece + 1], Chain_[2 * piece + 2], t);
    return d.Centre() + Toward(piece, t) * Reach(d);
  }

  // Where two curves meet at an angle, the strand turns on the line halfway between their
  // directions to the outline: on the outer side of the bend the outline is the joint disc's
  // round edge, on the inner side the corner where the two outlines cross.
  Disc Joint(std::size_t piece) const {
    const Disc& d = Chain_[2 * piece + 2];
    const Vec before = Toward(piece, 1), after = Toward(piece + 1, 0);
    const Vec halfway = Normalized(before + after);
    const Vec heading = Normalized(d.Centre() - Chain_[2 * piece + 1].Centre());
    const bool outer = Dot(after - before, heading) > 0;
    // The inner corner lies further out by the secant of half the bend, held to twice the reach
    // for a bend so sharp that the corner runs far out along the two outlines.
    const double corner = outer ? 1 : 1 / std::max(0.5, Dot(before, halfway));
    return Disc(d.Centre() + halfway * (Reach(d) * corner), d.R * Thin_);
  }

  // The strand's disc on the round end of the chain at its first disc (outwards -1) or its last
  // (outwards 1), at the strand's height.
  Disc End(double outwards) const {
    const std::size_t i = outwards < 0 ? 0 : Chain_.size() - 1;
    const Disc& d = Chain_[i];
    const Vec along =
        Normalized(Chain_[i == 0 ? 1 : i].Centre() - Chain_[i == 0 ? 0 : i - 1].Centre());
    const double r = d.R * Thin_, reach = d.R * (1 - Inset) - r;
    const double across = std::sqrt(std::max(0.0, 1 - U_ * U_));
    return Disc(d.Centre() + Perp(along) * (U_ * reach) + along * (outwards * reach * across), r);
  }

  Disc Start(std::size_t piece) const { return piece == 0 ? End(-1) : Joint(piece - 1); }
  Disc Finish(std::size_t piece) const {
    return 2 * piece + 3 == Chain_.size() ? End(1) : Joint(piece);
  }

  // The middle control of the degree-2 curve from `from` to `to` through the strand's point at
  // the middle of [t0, t1] along `piece`.
  Vec Middle(std::size_t piece, double t0, double t1, Vec from, Vec to) const {
    return At(piece, (t0 + t1) / 2) * 2 - (from + to) * 0.5;
  }

 private:
  Vec Toward(std::size_t piece, double t) const {
    return OutlineDirection(Chain_[2 * piece], Chain_[2 * piece + 1], Chain_[2 * piece + 2], t,
                            Side_);
  }
  double Reach(const Disc& d) const { return std::abs(U_) * d.R * (1 - Thin_ - Inset); }

  const std::vector<Disc>& Chain_;
  double Thin_, U_, Side_;
};

// Whether one degree-2 curve would follow the edge strands' line along the chain's curve `piece`
// too loosely: a point of the line, away from its ends, lies further from the curve through the
// line's ends and middle than the inset.
bool NeedsHalves(const std::vector<Disc>& chain, double thin, std::size_t piece) {
  constexpr int Samples = 32;  // points along the line and along the curve
  const double tolerance = Inset * chain[2 * piece + 1].R;
  for (double u : {-1.0, 1.0}) {
    const StrandPath path(chain, thin, u);
    const Vec a = path.At(piece, 0), b = path.At(piece, 1), m = path.Middle(piece, 0, 1, a, b);
    for (int i = 1; i < Samples; ++i) {
      const Vec want = path.At(piece, double(i) / Samples);
      double nearest = 1e300;
      for (int j = 0; j <= Samples; ++j) {
        const double t = double(j) / Samples;
        nearest = std::min(
            nearest, Length(a * ((1 - t) * (1 - t)) + m * (2 * t * (1 - t)) + b * (t * t) - want));
      }
      if (nearest > tolerance) return true;
    }
  }
  return false;
}

}  // namespace

std::vector<bool> StrandHalves(const std::vector<Disc>& chain, int count, int layers) {
  std::vector<bool> halves;
  for (std::size_t p = 0; 2 * p + 2 < chain.size(); ++p)
    halves.push_back(NeedsHalves(chain, Thinness(count, layers), p));
  return halves;
}

std::vector<Strand> StrandsAlong(const std::vector<Disc>& chain, int count, int layers) {
  return StrandsAlong(chain, count, layers, StrandHalves(chain, count, layers));
}

std::vector<Strand> StrandsAlong(const std::vector<Disc>& chain, int count, int layers,
                                 const std::vector<bool>& halves) {
  const std::size_t pieces = (chain.size() - 1) / 2;
  const double thin = Thinness(count, layers);
  std::vector<Strand> strands;
  for (int k = 0; k < count; ++k) {
    const double u = -1 + 2.0 * k / (count - 1);
    const StrandPath path(chain, thin, u);
    Strand s{u, {path.Start(0)}, {0}};
    for (std::size_t p = 0; p < pieces; ++p) {
      const Disc to = path.Finish(p);
      const std::size_t middle = 2 * p + 1;
      if (halves[p]) {
        const Disc half(path.At(p, 0.5),
                        BezierDisc(chain[2 * p], chain[middle], chain[2 * p + 2], 0.5).R * thin);
        s.Discs.emplace_back(path.Middle(p, 0, 0.5, s.Discs.back().Centre(), half.Centre()),
                             (s.Discs.back().R + half.R) / 2);
        s.Discs.push_back(half);
        s.Discs.emplace_back(path.Middle(p, 0.5, 1, half.Centre(), to.Centre()),
                             (half.R + to.R) / 2);
        s.Follows.insert(s.Follows.end(), {middle, middle});
      } else {
        s.Discs.emplace_back(path.Middle(p, 0, 1, s.Discs.back().Centre(), to.Centre()),
                             chain[middle].R * thin);
      }
      s.Discs.push_back(to);
      s.Follows.insert(s.Follows.end(), {middle, 2 * p + 2});
    }
    strands.push_back(std::move(s));
  }
  return strands;
}

double StrandShade(double u) {
  constexpr double Edge = SilhouetteShade, Light = 1.12, Crest = 0.25;
  const double along = u >= Crest ? (u - Crest) / (1 - Crest) : (Crest - u) / (1 + Crest);
  return Edge + (Light - Edge) * std::cos(Pi / 2 * along);
}

double FlapShade(double u) { return 1.1 - 0.25 * std::cos(Pi / 2 * u); }

}  // namespace demodata
