#include "frombitmap/FatFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engraving::frombitmap {

namespace {

// The renderer draws a fat curve's envelope only where the radius changes more slowly than the
// centre moves; this margin keeps fitted curves clear of where that fails.
constexpr double MaxRadiusSlope = 0.98;

// Runs longer than this are fitted on this many evenly spaced samples: enough to pin a quadratic
// down, few enough that fitting long strokes stays cheap.
constexpr std::size_t MaxFitSamples = 16;

// A disc on a fitted curve: Bezier combination of the control discs.
Disc Evaluate(const std::vector<Disc>& c, double t) {
  const double u = 1 - t;
  if (c.size() == 2)
    return {u * c[0].X + t * c[1].X, u * c[0].Y + t * c[1].Y, u * c[0].R + t * c[1].R};
  const double a = u * u, b = 2 * u * t, d = t * t;
  return {a * c[0].X + b * c[1].X + d * c[2].X, a * c[0].Y + b * c[1].Y + d * c[2].Y,
          a * c[0].R + b * c[1].R + d * c[2].R};
}

// Whether the radius changes more slowly than the centre moves along the whole curve.
bool EnvelopeExists(const std::vector<Disc>& c) {
  const double k2 = MaxRadiusSlope * MaxRadiusSlope;
  if (c.size() == 2) {
    const double dx = c[1].X - c[0].X, dy = c[1].Y - c[0].Y, dr = c[1].R - c[0].R;
    return dx * dx + dy * dy > k2 * dr * dr && dx * dx + dy * dy > 1e-12;
  }
  // Derivative / 2 = A + t (B - A): |centre part|^2 - k^2 (radius part)^2 is quadratic in t.
  const double ax = c[1].X - c[0].X, ay = c[1].Y - c[0].Y, ar = c[1].R - c[0].R;
  const double bx = c[2].X - c[1].X - ax, by = c[2].Y - c[1].Y - ay, br = c[2].R - c[1].R - ar;
  auto f = [&](double t) {
    const double x = ax + t * bx, y = ay + t * by, r = ar + t * br;
    return x * x + y * y - k2 * r * r;
  };
  const double qa = bx * bx + by * by - k2 * br * br, qb = 2 * (ax * bx + ay * by - k2 * ar * br);
  double lowest = std::min(f(0), f(1));
  if (qa > 0) {
    const double t = -qb / (2 * qa);
    if (t > 0 && t < 1) lowest = std::min(lowest, f(t));
  }
  return lowest > 1e-12;
}

// Per sample, whether some other disc of the result covers it (see FitOneCurve); null for none.
using CoverFlags = const std::vector<std::uint8_t>*;

// The renderer draws an envelope through the touch points at a few parameters. Where the
// radius turns from shrinking to growing fast (a neck widening into a head), the touch points
// swing round the discs between those parameters and the polygon cuts pixels deep into the
// figure; so a curve whose radius slope (per unit of centre travel) swings by more than this
// is refused and the run split instead. A bound of 1 keeps necks whole while it splits
// hardly any stroke; half of it would split many.
constexpr double MaxSlopeSwing = 1.0;

// Whether the renderer paints the curve as its discs' union, near enough.
bool PaintsFaithfully(const std::vector<Disc>& c) {
  if (!EnvelopeExists(c)) return false;
  if (c.size() != 3) return true;
  double lo = std::numeric_limits<double>::max(), hi = -lo;
  for (const double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    const double u = 1 - t;
    const double dx = u * (c[1].X - c[0].X) + t * (c[2].X - c[1].X);
    const double dy = u * (c[1].Y - c[0].Y) + t * (c[2].Y - c[1].Y);
    const double dr = u * (c[1].R - c[0].R) + t * (c[2].R - c[1].R);
    const double k = dr / std::sqrt(dx * dx + dy * dy);
    lo = std::min(lo, k);
    hi = std::max(hi, k);
  }
  return hi - lo <= MaxSlopeSwing;
}

// The largest distance between a sample disc and the disc at its parameter; for a covered
// sample, only how far the curve's disc reaches outside it.
double FitError(const std::vector<Disc>& samples, const std::vector<Disc>& curve,
                const std::vector<double>& t, CoverFlags covered) {
  double worst = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const Disc d = Evaluate(curve, t[i]);
    const double off = CentreDistance(d, samples[i]), dr = d.R - samples[i].R;
    worst = std::max(worst, off + (covered && (*covered)[i] ? dr : std::abs(dr)));
  }
  return worst;
}

// How far disc D reaches beyond the fat segment from sample I to sample I + 1 (the last sample
// alone for the last I): beyond the segment's disc at the point nearest D's centre.
double ReachBeyondSegment(const std::vector<Disc>& samples, std::size_t i, const Disc& d) {
  const Disc& a = samples[i];
  const Disc& b = samples[std::min(i + 1, samples.size() - 1)];
  const double ux = b.X - a.X, uy = b.Y - a.Y, len2 = ux * ux + uy * uy;
  const double l =
      len2 > 0 ? std::clamp(((d.X - a.X) * ux + (d.Y - a.Y) * uy) / len2, 0.0, 1.0) : 0.0;
  const Disc on{a.X + l * ux, a.Y + l * uy, a.R + l * (b.R - a.R)};
  return CentreDistance(d, on) + d.R - on.R;
}

// A few per bend of a quadratic, and cheap beside the fit itself.
constexpr int ReachProbes = 24;

}  // namespace

namespace detail {

double ReachBeyondSamples(const std::vector<Disc>& samples, const std::vector<Disc>& curve) {
  double worst = 0;
  for (int k = 0; k <= ReachProbes; ++k) {
    const Disc d = Evaluate(curve, double(k) / ReachProbes);
    double reach = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < samples.size(); ++i)
      reach = std::min(reach, ReachBeyondSegment(samples, i, d));
    worst = std::max(worst, reach);
  }
  return worst;
}

bool ReachesBeyond(const std::vector<Disc>& samples, const std::vector<Disc>& curve,
                   double tolerance) {
  const std::size_t n = samples.size();
  if (n == 0 || !(tolerance >= 0)) return true;
  for (int k = 0; k <= ReachProbes; ++k) {
    const Disc d = Evaluate(curve, double(k) / ReachProbes);
    // The probe's own stretch of the samples first, then outwards from it.
    const std::size_t guess = std::size_t(k) * (n - 1) / ReachProbes;
    bool within = false;
    for (std::size_t step = 0; !within && (step <= guess || guess + step < n); ++step) {
      if (guess + step < n && ReachBeyondSegment(samples, guess + step, d) <= tolerance)
        within = true;
      else if (step > 0 && step <= guess &&
               ReachBeyondSegment(samples, guess - step, d) <= tolerance)
        within = true;
    }
    if (!within) return true;
  }
  return false;
}

}  // namespace detail

namespace {

// Two doubles, or two lanes' flags (all bits set for true), in one vector register.
using Pair = double __attribute__((vector_size(16)));
using Lanes = std::int64_t __attribute__((vector_size(16)));

// A curve's control discs and their differences, taken once per curve for the nearest-point
// search.
struct CurveSteps {
  explicit CurveSteps(const std::vector<Disc>& c)
      : IsLine(c.size() == 2), C0(c[0]), C1(c[1]), C2(c[IsLine ? 1 : 2]) {
    ax = C1.X - C0.X, ay = C1.Y - C0.Y, ar = C1.R - C0.R;
    bx = C2.X - C1.X, by = C2.Y - C1.Y, br = C2.R - C1.R;
    sx = 2 * (C2.X - 2 * C1.X + C0.X), sy = 2 * (C2.Y - 2 * C1.Y + C0.Y),
    sr = 2 * (C2.R - 2 * C1.R + C0.R);
    lineDen = ax * ax + ay * ay + ar * ar;
  }

  // The parameter of the point nearest Q in (x, y, r) space: up to three Newton steps from U.
  // Linear is given as a template argument so that callers' loops are compiled for each degree.
  template <bool Linear>
  double Nearest(const Disc& q, double u) const {
    for (int step = 0; step < 3; ++step) {
      const double v = 1 - u;
      double num, den;
      if constexpr (Linear) {
        const double ex = v * C0.X + u * C1.X - q.X, ey = v * C0.Y + u * C1.Y - q.Y,
                     er = v * C0.R + u * C1.R - q.R;
        num = ex * ax + ey * ay + er * ar;
        den = lineDen;
      } else {
        const double wa = v * v, wb = 2 * v * u, wc = u * u;
        const double ex = wa * C0.X + wb * C1.X + wc * C2.X - q.X,
                     ey = wa * C0.Y + wb * C1.Y + wc * C2.Y - q.Y,
                     er = wa * C0.R + wb * C1.R + wc * C2.R - q.R;
        const double dx = 2 * (v * ax + u * bx), dy = 2 * (v * ay + u * by),
                     dr = 2 * (v * ar + u * br);
        num = ex * dx + ey * dy + er * dr;
        den = dx * dx + dy * dy + dr * dr + ex * sx + ey * sy + er * sr;
      }
      if (!(den > 1e-12)) break;
      const double moved = std::clamp(u - num / den, 0.0, 1.0);
      // A line's distance is quadratic in its parameter, so one step lands on the nearest
      // point; a step this small leaves nothing for the next to move in double precision.
      const bool settled = Linear || std::abs(moved - u) < 1e-12;
      u = moved;
      if (settled) break;
    }
    return u;
  }

  // Nearest<false> for two samples at once, lane by lane the same operations in the same order
  // (so the same parameters, bit for bit) on the processor's two-double vectors.
  void NearestPair(const Disc& q0, const Disc& q1, double& u0, double& u1) const {
    const Pair qx{q0.X, q1.X}, qy{q0.Y, q1.Y}, qr{q0.R, q1.R}, zero{0, 0}, one{1, 1};
    Pair u{u0, u1};
    Lanes active{-1, -1};
    for (int step = 0; step < 3; ++step) {
      const Pair v = 1.0 - u;
      const Pair wa = v * v, wb = 2.0 * v * u, wc = u * u;
      const Pair ex = wa * C0.X + wb * C1.X + wc * C2.X - qx,
                 ey = wa * C0.Y + wb * C1.Y + wc * C2.Y - qy,
                 er = wa * C0.R + wb * C1.R + wc * C2.R - qr;
      const Pair dx = 2.0 * (v * ax + u * bx), dy = 2.0 * (v * ay + u * by),
                 dr = 2.0 * (v * ar + u * br);
      const Pair num = ex * dx + ey * dy + er * dr;
      const Pair den = dx * dx + dy * dy + dr * dr + ex * sx + ey * sy + er * sr;
      const Lanes moving = active & (den > 1e-12);
      const Pair stepped = u - num / den;
      // std::clamp's own comparisons, so that a NaN passes through as it does there.
      const Pair moved = stepped < zero ? zero : (one < stepped ? one : stepped);
      const Pair change = moved - u;
      const Lanes settled = (change < zero ? -change : change) < 1e-12;
      u = moving ? moved : u;
      active = moving & ~settled;
      if (!(active[0] | active[1])) break;
    }
    u0 = u[0];
    u1 = u[1];
  }

  const bool IsLine;
  const Disc &C0, &C1, &C2;
  // First differences of the controls, for a quadratic its constant second derivative, and a
  // line's Newton denominator (its derivative is constant).
  double ax, ay, ar, bx, by, br, sx, sy, sr, lineDen;
};

// Moves parameters [From, To) to the nearest points of a quadratic, two at a time.
void ReparameteriseQuadratic(const CurveSteps& steps, const std::vector<Disc>& samples,
                             std::vector<double>& t, std::size_t from, std::size_t to) {
  std::size_t i = from;
  for (; i + 1 < to; i += 2) steps.NearestPair(samples[i], samples[i + 1], t[i], t[i + 1]);
  if (i < to) t[i] = steps.Nearest<false>(samples[i], t[i]);
}

}  // namespace

namespace detail {

void NearestOnQuadratic(const std::vector<Disc>& samples, const std::vector<Disc>& curve,
                        std::vector<double>& t, bool reference) {
  const CurveSteps steps(curve);
  const std::size_t n = std::min(samples.size(), t.size());
  if (!reference) return ReparameteriseQuadratic(steps, samples, t, 0, n);
  for (std::size_t i = 0; i < n; ++i) t[i] = steps.Nearest<false>(samples[i], t[i]);
}

}  // namespace detail

namespace {

// Moves each parameter but the ends' to the nearest point of the curve.
void Reparameterise(const std::vector<Disc>& samples, const std::vector<Disc>& c,
                    std::vector<double>& t) {
  const CurveSteps steps(c);
  const std::size_t n = samples.size();
  if (steps.IsLine)
    for (std::size_t i = 1; i + 1 < n; ++i) t[i] = steps.Nearest<true>(samples[i], t[i]);
  else
    ReparameteriseQuadratic(steps, samples, t, 1, n - 1);
}

// FitError after Reparameterise from parameters T, or infinity as soon as one sample is beyond
// `tolerance`: a refused run is usually refused well before its last sample.
template <bool Linear>
double ErrorWithin(const std::vector<Disc>& samples, const std::vector<Disc>& curve,
                   const std::vector<double>& t, CoverFlags covered, double tolerance) {
  const CurveSteps steps(curve);
  const std::size_t n = samples.size();
  double worst = 0, next = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double u = t[i];
    if (i == 0 || i + 1 == n) {
    } else if (Linear) {
      u = steps.Nearest<true>(samples[i], u);
    } else if (i % 2 == 0) {
      u = next;  // found beside the previous sample's
    } else if (i + 2 < n) {
      next = t[i + 1];
      steps.NearestPair(samples[i], samples[i + 1], u, next);
    } else {
      u = steps.Nearest<false>(samples[i], u);
    }
    const Disc d = Evaluate(curve, u);
    const double off = CentreDistance(d, samples[i]), dr = d.R - samples[i].R;
    worst = std::max(worst, off + (covered && (*covered)[i] ? dr : std::abs(dr)));
    if (!(worst <= tolerance)) return std::numeric_limits<double>::infinity();
  }
  return worst;
}

// Which control discs a least-squares fit moves: the middle one of a quadratic always, the ends
// where free.
template <std::size_t Controls, bool FreeStart, bool FreeEnd>
struct FreeControls {
  static constexpr bool IsFree(std::size_t k) {
    return (k == 0 && FreeStart) || (k == Controls - 1 && FreeEnd) || (k > 0 && k + 1 < Controls);
  }
  static constexpr std::size_t Count = std::size_t(IsFree(0)) + IsFree(1) + IsFree(2);
  static constexpr std::size_t At(std::size_t a) {
    for (std::size_t k = 0, seen = 0; k < Controls; ++k)
      if (IsFree(k) && seen++ == a) return k;
    return 0;
  }
};

// LeastSquares for one degree and choice of free ends, so that its loops are compiled for it.
template <std::size_t Controls, bool FreeStart, bool FreeEnd>
void LeastSquaresOf(const std::vector<Disc>& s, const std::vector<double>& t, CoverFlags ignored,
                    std::vector<Disc>& c) {
  using Free = FreeControls<Controls, FreeStart, FreeEnd>;
  constexpr std::size_t f = Free::Count;
  c.assign(Controls, Disc{});
  c.front() = s.front();
  c.back() = s.back();
  if constexpr (f == 0) return;
  double m[3][3] = {}, rhs[3][3] = {};  // normal equations; rhs columns are x, y, r
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (ignored && (*ignored)[i]) continue;
    const double u = t[i], v = 1 - u;
    double basis[3];
    if constexpr (Controls == 2) {
      basis[0] = v;
      basis[1] = u;
    } else {
      basis[0] = v * v;
      basis[1] = 2 * u * v;
      basis[2] = u * u;
    }
    double fixed[3] = {s[i].X, s[i].Y, s[i].R};
    for (std::size_t k = 0; k < Controls; ++k)
      if (!Free::IsFree(k)) {
        const double b = basis[k];
        fixed[0] -= b * c[k].X;
        fixed[1] -= b * c[k].Y;
        fixed[2] -= b * c[k].R;
      }
    for (std::size_t a = 0; a < f; ++a) {
      const double ba = basis[Free::At(a)];
      for (std::size_t b = 0; b < f; ++b) m[a][b] += ba * basis[Free::At(b)];
      for (int d = 0; d < 3; ++d) rhs[a][d] += ba * fixed[d];
    }
  }
  // Gaussian elimination with partial pivoting on the small system.
  for (std::size_t col = 0; col < f; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < f; ++r)
      if (std::abs(m[r][col]) > std::abs(m[pivot][col])) pivot = r;
    if (std::abs(m[pivot][col]) < 1e-12) return;  // degenerate parameters: keep the samples' ends
    std::swap(m[pivot], m[col]);
    std::swap(rhs[pivot], rhs[col]);
    for (std::size_t r = 0; r < f; ++r) {
      if (r == col) continue;
      const double k = m[r][col] / m[col][col];
      for (std::size_t q = 0; q < f; ++q) m[r][q] -= k * m[col][q];
      for (int d = 0; d < 3; ++d) rhs[r][d] -= k * rhs[col][d];
    }
  }
  for (std::size_t a = 0; a < f; ++a)
    c[Free::At(a)] = {rhs[a][0] / m[a][a], rhs[a][1] / m[a][a], rhs[a][2] / m[a][a]};
}

// The control discs that fit the samples best for the given parameters, by least squares in
// each of x, y and r, into C (its storage reused). Ends not free keep the first and last samples.
void LeastSquares(const std::vector<Disc>& s, const std::vector<double>& t, std::size_t controls,
                  bool freeStart, bool freeEnd, CoverFlags ignored, std::vector<Disc>& c) {
  const int which = (controls == 3 ? 4 : 0) + (freeStart ? 2 : 0) + (freeEnd ? 1 : 0);
  switch (which) {
    case 0: return LeastSquaresOf<2, false, false>(s, t, ignored, c);
    case 1: return LeastSquaresOf<2, false, true>(s, t, ignored, c);
    case 2: return LeastSquaresOf<2, true, false>(s, t, ignored, c);
    case 3: return LeastSquaresOf<2, true, true>(s, t, ignored, c);
    case 4: return LeastSquaresOf<3, false, false>(s, t, ignored, c);
    case 5: return LeastSquaresOf<3, false, true>(s, t, ignored, c);
    case 6: return LeastSquaresOf<3, true, false>(s, t, ignored, c);
    default: return LeastSquaresOf<3, true, true>(s, t, ignored, c);
  }
}

// Fits with the given number of control discs; returns the error.
double FitWith(const std::vector<Disc>& s, std::size_t controls, bool freeStart, bool freeEnd,
               const std::vector<double>& start, std::vector<Disc>& curve, CoverFlags covered) {
  // The parameters as the rounds move them, and the flags below, in storage kept by the
  // thread from fit to fit: a path's search fits many runs.
  thread_local std::vector<double> t;
  thread_local std::vector<std::uint8_t> ignored;
  t.assign(start.begin(), start.end());
  // A covered sample wider than the curve would only pull the curve outwards where nothing
  // needs it, so after each round such samples stop taking part.
  ignored.assign(covered ? s.size() : 0, 0);
  LeastSquares(s, t, controls, freeStart, freeEnd, nullptr, curve);
  // A line between two kept ends has nothing to fit: only its parameters need finding, and for
  // a line one Newton step finds them.
  const bool settled = controls == 2 && !freeStart && !freeEnd;
  for (int round = 0; round < 4 && !settled; ++round) {
    Reparameterise(s, curve, t);
    if (covered) {
      std::size_t kept = 0;
      for (std::size_t i = 0; i < s.size(); ++i) {
        ignored[i] = (*covered)[i] && Evaluate(curve, t[i]).R < s[i].R;
        kept += ignored[i] ? 0 : 1;
      }
      if (kept < controls + 1) std::fill(ignored.begin(), ignored.end(), 0);
    }
    LeastSquares(s, t, controls, freeStart, freeEnd, covered ? &ignored : nullptr, curve);
  }
  for (Disc& d : curve) d.R = std::max(0.0, d.R);
  Reparameterise(s, curve, t);
  // The free ends must stay near the ends of the samples too.
  double error = FitError(s, curve, t, covered);
  auto endError = [&](const Disc& d, std::size_t i) {
    const double dr = d.R - s[i].R;
    return CentreDistance(d, s[i]) + (covered && (*covered)[i] ? dr : std::abs(dr));
  };
  error = std::max(error, endError(curve.front(), 0));
  error = std::max(error, endError(curve.back(), s.size() - 1));
  return error;
}

// One run's fit at a chosen degree: the samples and their chord-length parameters, and for a
// long run the evenly spaced samples the least squares take.
class RunFitter {
 public:
  // Its vectors, kept by the thread from run to run; one fitter at a time uses them.
  struct Storage {
    std::vector<double> T, FewT;
    std::vector<Disc> Few;
    std::vector<std::uint8_t> FewCovered;
  };

  RunFitter(const std::vector<Disc>& samples, bool freeStart, bool freeEnd, CoverFlags covered,
            const std::vector<double>* along, Storage& storage)
      : Samples_(samples),
        FreeStart_(freeStart),
        FreeEnd_(freeEnd),
        Covered_(covered),
        T_(storage.T),
        Few_(storage.Few),
        FewT_(storage.FewT),
        FewCovered_(storage.FewCovered) {
    Few_.clear();
    FewT_.clear();
    FewCovered_.clear();
    const std::size_t n = samples.size();
    if (along)
      T_.assign(along->begin(), along->begin() + std::ptrdiff_t(n));
    else
      T_.assign(n, 0);
    for (std::size_t i = 1; i < n && !along; ++i) {
      const double dx = samples[i].X - samples[i - 1].X, dy = samples[i].Y - samples[i - 1].Y,
                   dr = samples[i].R - samples[i - 1].R;
      T_[i] = T_[i - 1] + std::sqrt(dx * dx + dy * dy + dr * dr);
    }
    const double total = T_.back();
    Usable_ = total > 0;
    if (!Usable_) return;
    for (double& v : T_) v /= total;
    if (n <= MaxFitSamples) return;
    Few_.reserve(MaxFitSamples);
    FewT_.reserve(MaxFitSamples);
    FewCovered_.reserve(MaxFitSamples);
    for (std::size_t k = 0; k < MaxFitSamples; ++k) {
      const std::size_t i = k * (n - 1) / (MaxFitSamples - 1);
      Few_.push_back(samples[i]);
      FewT_.push_back(T_[i]);
      FewCovered_.push_back(covered ? (*covered)[i] : 0);
    }
  }

  bool Usable() const { return Usable_; }

  // The fit's error with `controls` discs, or infinity when it is beyond `tolerance` or its
  // envelope is not painted faithfully; `curve` receives the fit either way, `strayed` its error
  // on the samples it was fitted to, whether within the tolerance or not.
  double Error(std::size_t controls, double tolerance, std::vector<Disc>& curve,
               double& strayed) const {
    constexpr double Refused = std::numeric_limits<double>::infinity();
    if (Few_.empty()) {
      const double error = FitWith(Samples_, controls, FreeStart_, FreeEnd_, T_, curve, Covered_);
      strayed = error;
      return error <= tolerance && PaintsFaithfully(curve) &&
                     !detail::ReachesBeyond(Samples_, curve, tolerance)
                 ? error
                 : Refused;
    }
    // Long runs are fitted on evenly spaced samples, then checked against all of them.
    strayed = FitWith(Few_, controls, FreeStart_, FreeEnd_, FewT_, curve,
                      Covered_ ? &FewCovered_ : nullptr);
    if (strayed > tolerance || !PaintsFaithfully(curve)) return Refused;
    const double error = curve.size() == 2
                             ? ErrorWithin<true>(Samples_, curve, T_, Covered_, tolerance)
                             : ErrorWithin<false>(Samples_, curve, T_, Covered_, tolerance);
    return error <= tolerance && !detail::ReachesBeyond(Samples_, curve, tolerance) ? error
                                                                                    : Refused;
  }

 private:
  const std::vector<Disc>& Samples_;
  const bool FreeStart_, FreeEnd_;
  const CoverFlags Covered_;
  bool Usable_ = false;
  std::vector<double>& T_;
  std::vector<Disc>& Few_;
  std::vector<double>& FewT_;
  std::vector<std::uint8_t>& FewCovered_;
};

// The line through a run's end samples in Curve, and Choose(fitter) deciding on a longer run;
// a run of one or two samples is that line where it has an envelope, and strays by nothing.
template <class Choose>
bool FitRun(const std::vector<Disc>& samples, std::vector<Disc>& curve, bool freeStart,
            bool freeEnd, const std::vector<std::uint8_t>* covered,
            const std::vector<double>* along, double* strayed, Choose choose) {
  if (covered && covered->size() != samples.size()) covered = nullptr;
  if (along && (along->size() < samples.size() || along->front() != 0)) along = nullptr;
  curve = {samples.front(), samples.back()};
  double ignored = 0;
  double& error = strayed ? *strayed : ignored;
  error = 0;
  if (samples.size() <= 2) return EnvelopeExists(curve);
  thread_local RunFitter::Storage storage;
  const RunFitter fitter(samples, freeStart, freeEnd, covered, along, storage);
  return fitter.Usable() && choose(fitter, error);
}

}  // namespace

bool FitOneCurve(const std::vector<Disc>& samples, double tolerance, std::vector<Disc>& curve,
                 bool freeStart, bool freeEnd, const std::vector<std::uint8_t>* covered,
                 const std::vector<double>* along, double* strayed) {
  return FitRun(samples, curve, freeStart, freeEnd, covered, along, strayed,
                [&](const RunFitter& fitter, double& error) {
                  const double line = fitter.Error(2, tolerance, curve, error);
                  if (line <= tolerance) {
                    error = line;
                    return true;
                  }
                  double quadraticStray = 0;
                  const double quadratic = fitter.Error(3, tolerance, curve, quadraticStray);
                  error = quadratic <= tolerance ? quadratic : std::min(error, quadraticStray);
                  return quadratic <= tolerance;
                });
}

bool FitClosestCurve(const std::vector<Disc>& samples, double tolerance, std::vector<Disc>& curve,
                     bool freeStart, bool freeEnd, const std::vector<std::uint8_t>* covered,
                     const std::vector<double>* along, double* strayed) {
  return FitRun(samples, curve, freeStart, freeEnd, covered, along, strayed,
                [&](const RunFitter& fitter, double& error) {
                  std::vector<Disc> quadratic;
                  double lineStray = 0, quadraticStray = 0;
                  const double lineError = fitter.Error(2, tolerance, curve, lineStray);
                  const double quadraticError =
                      fitter.Error(3, tolerance, quadratic, quadraticStray);
                  // A quadratic costs a circle more: not for a gain at the level of rounding.
                  constexpr double CloserBy = 1e-3;
                  const bool takeQuadratic = quadraticError < lineError - CloserBy * tolerance;
                  if (takeQuadratic) curve = std::move(quadratic);
                  const bool fits = std::min(lineError, quadraticError) <= tolerance;
                  error = !fits           ? std::min(lineStray, quadraticStray)
                          : takeQuadratic ? quadraticError
                                          : lineError;
                  return fits;
                });
}

}  // namespace engraving::frombitmap
