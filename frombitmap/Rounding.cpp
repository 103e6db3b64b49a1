#include "frombitmap/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engraving::frombitmap::detail {

namespace {

// The renderer draws an envelope polygon's border with the pen too, one pixel further right
// and down than the fill: shifting a circle half a pixel left and up and shrinking it by half a
// pixel makes the envelopes land on the picture's pixels. End discs, ellipses in boxes on the
// grid lines, need no shift.
constexpr double RenderShiftX = -0.5, RenderShiftY = 0.5, RenderShrink = 0.5;

// Caps within 20 degrees of an axis count as pointing along it.
constexpr double AxisCapCosine = 0.94;

// The nudges tried: a grid of an eighth of a pixel, up to three eighths each way. Rounding
// errors are at most a half, and within that reach some position rounds well on every edge.
constexpr double NudgeStep = 0.125;
constexpr int NudgeReach = 3;

// Where a curve ends at a circle.
struct CurveEnd {
  double UX, UY, K;  // unit direction of travel, and radius change per unit of travel
  bool Outward;      // whether travel leaves the circle's curve there (the curve's last circle)
};

// Where a touch point belongs, and the edge's normal there.
struct Touch {
  double X, Y, NX, NY;
};

// Per circle, the ends of the curves there whose envelope exists at that end.
std::vector<std::vector<CurveEnd>> CurveEnds(const EngravingRecords& records) {
  std::vector<std::vector<CurveEnd>> ends(records.Circles.size());
  auto addEnd = [&](std::size_t at, const CircleRecord& from, const CircleRecord& to,
                    bool outward) {
    const double dx = double(to.X) - from.X, dy = double(to.Y) - from.Y;
    const double len = std::hypot(dx, dy);
    if (!(len > 1e-9)) return;
    const double k = (double(to.R) - from.R) / len;
    if (std::abs(k) >= 1) return;
    ends[at].push_back({dx / len, dy / len, k, outward});
  };
  for (const CurveRecord& c : records.Curves) {
    const std::size_t n = c.Discs.size();
    if (n < 2 || std::any_of(c.Discs.begin(), c.Discs.end(),
                             [&](std::uint16_t d) { return d >= records.Circles.size(); }))
      continue;
    const CircleRecord& first = records.Circles[c.Discs[0]];
    const CircleRecord& second = records.Circles[c.Discs[1]];
    const CircleRecord& before = records.Circles[c.Discs[n - 2]];
    const CircleRecord& last = records.Circles[c.Discs[n - 1]];
    addEnd(c.Discs[0], first, second, false);
    addEnd(c.Discs[n - 1], before, last, true);
  }
  return ends;
}

// A circle where one curve ends is that curve's cap, which the renderer paints as an ellipse:
// written shifted and shrunk for the envelope, it falls short of the figure by
// (1 + ux - uy) / 2 in the outward direction u. Moving it out by that much restores the cap
// and only lengthens the envelope inside it. Only caps that point along an axis move: on a
// slanted curve the move changes how the touch points round, which costs more than it gains.
void ExtendCap(CircleRecord& c, const CurveEnd& e) {
  const double sign = e.Outward ? 1 : -1, ux = sign * e.UX, uy = sign * e.UY;
  if (std::max(std::abs(ux), std::abs(uy)) < AxisCapCosine) return;
  const double shift = std::max(0.0, 0.5 * (1 + ux - uy)) * (1 - std::abs(e.K));
  c.X = float(c.X + shift * ux);
  c.Y = float(c.Y + shift * uy);
}

// The two touch points of each curve end at circle C.
std::vector<Touch> Touches(const CircleRecord& c, const std::vector<CurveEnd>& ends) {
  std::vector<Touch> touches;
  for (const CurveEnd& e : ends)
    for (const double side : {1.0, -1.0}) {
      const double q = std::sqrt(1 - e.K * e.K);
      const double ox = -e.K * e.UX - side * q * e.UY, oy = -e.K * e.UY + side * q * e.UX;
      touches.push_back({c.X + c.R * ox, c.Y + c.R * oy, ox, oy});
    }
  return touches;
}

// The nudge of C whose rounded touch points lie closest to their edges; ties go to the
// smallest move. A touch point's rounded x depends only on the nudges of x and r, its y only
// on those of y and r, so each part of its offset is worked out once per pair of nudges.
CircleRecord BestNudge(const CircleRecord& c, const std::vector<Touch>& touches) {
  constexpr int Nudges = 2 * NudgeReach + 1;
  const std::size_t n = touches.size();
  auto nudged = [](float v, int k) { return float(v + k * NudgeStep); };
  // Per nudge of r, then of x (or y), then per touch point.
  std::vector<double> offX(std::size_t(Nudges * Nudges) * n), offY(offX.size());
  for (int d = 0; d < Nudges; ++d) {
    const float r = nudged(c.R, d - NudgeReach);
    for (int a = 0; a < Nudges; ++a) {
      const float x = nudged(c.X, a - NudgeReach), y = nudged(c.Y, a - NudgeReach);
      for (std::size_t i = 0; i < n; ++i) {
        const Touch& p = touches[i];
        const std::size_t at = (std::size_t(d * Nudges + a)) * n + i;
        offX[at] = (std::nearbyint(x + r * p.NX) - p.X) * p.NX;
        offY[at] = (std::nearbyint(y + r * p.NY) - p.Y) * p.NY;
      }
    }
  }
  double best = std::numeric_limits<double>::max();
  CircleRecord chosen = c;
  for (int a = -NudgeReach; a <= NudgeReach; ++a)
    for (int b = -NudgeReach; b <= NudgeReach; ++b)
      for (int d = -NudgeReach; d <= NudgeReach; ++d) {
        const CircleRecord t{nudged(c.X, a), nudged(c.Y, b), nudged(c.R, d)};
        if (!(t.R > 0)) continue;
        const double* xs = &offX[std::size_t((d + NudgeReach) * Nudges + a + NudgeReach) * n];
        const double* ys = &offY[std::size_t((d + NudgeReach) * Nudges + b + NudgeReach) * n];
        double err = 0;
        for (std::size_t i = 0; i < n; ++i) {
          const double off = xs[i] + ys[i];
          err += off * off;
        }
        err += 1e-3 * NudgeStep * NudgeStep * (a * a + b * b + d * d);
        if (err < best) {
          best = err;
          chosen = t;
        }
      }
  return chosen;
}

// BestNudge working out every touch point of every nudge afresh: its reference.
CircleRecord BestNudgeReference(const CircleRecord& c, const std::vector<Touch>& touches) {
  double best = std::numeric_limits<double>::max();
  CircleRecord chosen = c;
  for (int a = -NudgeReach; a <= NudgeReach; ++a)
    for (int b = -NudgeReach; b <= NudgeReach; ++b)
      for (int d = -NudgeReach; d <= NudgeReach; ++d) {
        const CircleRecord t{float(c.X + a * NudgeStep), float(c.Y + b * NudgeStep),
                             float(c.R + d * NudgeStep)};
        if (!(t.R > 0)) continue;
        double err = 0;
        for (const Touch& p : touches) {
          const double x = std::nearbyint(t.X + t.R * p.NX);
          const double y = std::nearbyint(t.Y + t.R * p.NY);
          const double off = (x - p.X) * p.NX + (y - p.Y) * p.NY;
          err += off * off;
        }
        err += 1e-3 * NudgeStep * NudgeStep * (a * a + b * b + d * d);
        if (err < best) {
          best = err;
          chosen = t;
        }
      }
  return chosen;
}

}  // namespace

CircleRecord ForRenderer(const Disc& disc, bool envelope) {
  if (!envelope) return {float(disc.X), float(disc.Y), float(disc.R)};
  return {float(disc.X + RenderShiftX), float(disc.Y + RenderShiftY),
          float(std::max(0.0, disc.R - RenderShrink))};
}

bool DrawsEnvelope(const FatCurves& curves, const std::vector<int>& curve) {
  if (curve.size() != 2) return true;
  const Disc& a = curves.Circles[curve[0]];
  const Disc& b = curves.Circles[curve[1]];
  const double dx = a.X - b.X, dy = a.Y - b.Y, dr = a.R - b.R;
  return dx * dx + dy * dy > dr * dr;
}

void NudgeForRounding(EngravingRecords& records, bool reference) {
  const std::vector<std::vector<CurveEnd>> ends = CurveEnds(records);
  for (std::size_t i = 0; i < records.Circles.size(); ++i) {
    // A circle where several curves meet stays where the fit put it: moving it, or changing its
    // radius either way, to suit the sum of their edges can narrow one of them by whole pixels.
    if (ends[i].size() != 1) continue;
    CircleRecord c = records.Circles[i];
    ExtendCap(c, ends[i][0]);
    const std::vector<Touch> touches = Touches(c, ends[i]);
    records.Circles[i] = reference ? BestNudgeReference(c, touches) : BestNudge(c, touches);
  }
}

}  // namespace engraving::frombitmap::detail
