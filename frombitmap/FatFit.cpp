#include "frombitmap/FatFit.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>

namespace engraving::frombitmap {

namespace {

// How far disc A reaches outside disc B.
double Overhang(const Disc& a, const Disc& b) { return CentreDistance(a, b) + a.R - b.R; }

// The renderer draws a fat curve's envelope only where the radius changes more slowly than the
// centre moves; this margin keeps fitted curves clear of where that fails.
constexpr double MaxRadiusSlope = 0.98;

// Runs longer than this are fitted on this many evenly spaced samples: enough to pin a quadratic
// down, few enough that fitting long strokes stays cheap.
constexpr std::size_t MaxFitSamples = 16;

// Paths continue through a junction along the branch that turns by less than this.
constexpr double MaxTurn = 40 * std::numbers::pi / 180;

// How far along a branch its direction at a junction is measured, in pixels.
constexpr double DirectionReach = 2.0;

struct Adjacency {
  std::vector<std::vector<int>> Of;
  std::vector<int> Degree;

  explicit Adjacency(const SkeletonGraph& g) : Of(g.Nodes.size()), Degree(g.Nodes.size(), 0) {
    for (std::size_t e = 0; e < g.Edges.size(); ++e) {
      if (!g.Edges[e].Alive) continue;
      Of[g.Edges[e].A].push_back(int(e));
      Of[g.Edges[e].B].push_back(int(e));
      ++Degree[g.Edges[e].A];
      ++Degree[g.Edges[e].B];
    }
  }
  void AddNode() {
    Of.emplace_back();
    Degree.push_back(0);
  }
};

bool Attached(const SkeletonGraph& g, int e, int node) {
  const auto& edge = g.Edges[e];
  return edge.Alive && (edge.A == node || edge.B == node);
}

// A disc on a fitted curve: Bezier combination of the control discs.
Disc Evaluate(const std::vector<Disc>& c, double t) {
  const double u = 1 - t;
  if (c.size() == 2) return {u * c[0].X + t * c[1].X, u * c[0].Y + t * c[1].Y, u * c[0].R + t * c[1].R};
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
// is refused and the run split instead. (The demo's man lost 3.5 pixels at the neck with a swing
// of 1.35; a bound of 0.5 cost the 1000 x 1000 strokes 15% more curves, 1.0 under 1%.)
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

// Moves each parameter to the nearest point of the curve in (x, y, r) space.
void Reparameterise(const std::vector<Disc>& samples, const std::vector<Disc>& c,
                    std::vector<double>& t) {
  for (std::size_t i = 1; i + 1 < samples.size(); ++i) {
    double u = t[i];
    for (int step = 0; step < 3; ++step) {
      const Disc p = Evaluate(c, u);
      const double v = 1 - u;
      double d1[3], d2[3];
      if (c.size() == 2) {
        d1[0] = c[1].X - c[0].X;
        d1[1] = c[1].Y - c[0].Y;
        d1[2] = c[1].R - c[0].R;
        d2[0] = d2[1] = d2[2] = 0;
      } else {
        d1[0] = 2 * (v * (c[1].X - c[0].X) + u * (c[2].X - c[1].X));
        d1[1] = 2 * (v * (c[1].Y - c[0].Y) + u * (c[2].Y - c[1].Y));
        d1[2] = 2 * (v * (c[1].R - c[0].R) + u * (c[2].R - c[1].R));
        d2[0] = 2 * (c[2].X - 2 * c[1].X + c[0].X);
        d2[1] = 2 * (c[2].Y - 2 * c[1].Y + c[0].Y);
        d2[2] = 2 * (c[2].R - 2 * c[1].R + c[0].R);
      }
      const double e[3] = {p.X - samples[i].X, p.Y - samples[i].Y, p.R - samples[i].R};
      const double num = e[0] * d1[0] + e[1] * d1[1] + e[2] * d1[2];
      const double den = d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2] + e[0] * d2[0] +
                         e[1] * d2[1] + e[2] * d2[2];
      if (!(den > 1e-12)) break;
      u = std::clamp(u - num / den, 0.0, 1.0);
    }
    t[i] = u;
  }
}

// The control discs that fit the samples best for the given parameters, by least squares in
// each of x, y and r. Ends not free keep the first and last samples.
std::vector<Disc> LeastSquares(const std::vector<Disc>& s, const std::vector<double>& t,
                               std::size_t controls, bool freeStart, bool freeEnd, CoverFlags ignored) {
  std::vector<Disc> c(controls);
  c.front() = s.front();
  c.back() = s.back();
  std::vector<std::size_t> free;
  for (std::size_t k = 0; k < controls; ++k)
    if ((k == 0 && freeStart) || (k == controls - 1 && freeEnd) || (k > 0 && k + 1 < controls))
      free.push_back(k);
  if (free.empty()) return c;
  auto basis = [&](std::size_t k, double u) {
    const double v = 1 - u;
    if (controls == 2) return k == 0 ? v : u;
    return k == 0 ? v * v : k == 1 ? 2 * u * v : u * u;
  };
  const std::size_t f = free.size();
  double m[3][3] = {}, rhs[3][3] = {};  // normal equations; rhs columns are x, y, r
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (ignored && (*ignored)[i]) continue;
    double fixed[3] = {s[i].X, s[i].Y, s[i].R};
    for (std::size_t k = 0; k < controls; ++k)
      if (std::find(free.begin(), free.end(), k) == free.end()) {
        const double b = basis(k, t[i]);
        fixed[0] -= b * c[k].X;
        fixed[1] -= b * c[k].Y;
        fixed[2] -= b * c[k].R;
      }
    for (std::size_t a = 0; a < f; ++a) {
      const double ba = basis(free[a], t[i]);
      for (std::size_t b = 0; b < f; ++b) m[a][b] += ba * basis(free[b], t[i]);
      for (int d = 0; d < 3; ++d) rhs[a][d] += ba * fixed[d];
    }
  }
  // Gaussian elimination with partial pivoting on the small system.
  int order[3] = {0, 1, 2};
  for (std::size_t col = 0; col < f; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < f; ++r)
      if (std::abs(m[r][col]) > std::abs(m[pivot][col])) pivot = r;
    if (std::abs(m[pivot][col]) < 1e-12) return c;  // degenerate parameters: keep the samples' ends
    std::swap(m[pivot], m[col]);
    std::swap(rhs[pivot], rhs[col]);
    std::swap(order[pivot], order[col]);
    for (std::size_t r = 0; r < f; ++r) {
      if (r == col) continue;
      const double k = m[r][col] / m[col][col];
      for (std::size_t q = 0; q < f; ++q) m[r][q] -= k * m[col][q];
      for (int d = 0; d < 3; ++d) rhs[r][d] -= k * rhs[col][d];
    }
  }
  for (std::size_t a = 0; a < f; ++a)
    c[free[a]] = {rhs[a][0] / m[a][a], rhs[a][1] / m[a][a], rhs[a][2] / m[a][a]};
  return c;
}

// Fits with the given number of control discs; returns the error.
double FitWith(const std::vector<Disc>& s, std::size_t controls, bool freeStart, bool freeEnd,
               std::vector<double> t, std::vector<Disc>& curve, CoverFlags covered) {
  // A covered sample wider than the curve would only pull the curve outwards where nothing
  // needs it, so after each round such samples stop taking part.
  std::vector<std::uint8_t> ignored(s.size(), 0);
  curve = LeastSquares(s, t, controls, freeStart, freeEnd, nullptr);
  for (int round = 0; round < 4; ++round) {
    Reparameterise(s, curve, t);
    if (covered) {
      std::size_t kept = 0;
      for (std::size_t i = 0; i < s.size(); ++i) {
        ignored[i] = (*covered)[i] && Evaluate(curve, t[i]).R < s[i].R;
        kept += ignored[i] ? 0 : 1;
      }
      if (kept < controls + 1) std::fill(ignored.begin(), ignored.end(), 0);
    }
    curve = LeastSquares(s, t, controls, freeStart, freeEnd, covered ? &ignored : nullptr);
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

}  // namespace

bool FitOneCurve(const std::vector<Disc>& s, double tolerance, std::vector<Disc>& curve,
                 bool freeStart, bool freeEnd, const std::vector<std::uint8_t>* covered) {
  if (covered && covered->size() != s.size()) covered = nullptr;
  const std::size_t n = s.size();
  curve = {s.front(), s.back()};
  if (n <= 2) return EnvelopeExists(curve);
  // Chord-length parameters in (x, y, r).
  std::vector<double> t(n, 0);
  for (std::size_t i = 1; i < n; ++i) {
    const double dx = s[i].X - s[i - 1].X, dy = s[i].Y - s[i - 1].Y, dr = s[i].R - s[i - 1].R;
    t[i] = t[i - 1] + std::sqrt(dx * dx + dy * dy + dr * dr);
  }
  const double total = t.back();
  if (!(total > 0)) return false;
  for (double& v : t) v /= total;
  if (n <= MaxFitSamples) {
    if (FitWith(s, 2, freeStart, freeEnd, t, curve, covered) <= tolerance && PaintsFaithfully(curve))
      return true;
    return FitWith(s, 3, freeStart, freeEnd, t, curve, covered) <= tolerance && PaintsFaithfully(curve);
  }
  // Long runs are fitted on evenly spaced samples, then checked against all of them.
  std::vector<Disc> few;
  std::vector<double> fewT;
  std::vector<std::uint8_t> fewCovered;
  for (std::size_t k = 0; k < MaxFitSamples; ++k) {
    const std::size_t i = k * (n - 1) / (MaxFitSamples - 1);
    few.push_back(s[i]);
    fewT.push_back(t[i]);
    fewCovered.push_back(covered ? (*covered)[i] : 0);
  }
  auto check = [&](std::size_t controls) {
    if (FitWith(few, controls, freeStart, freeEnd, fewT, curve, covered ? &fewCovered : nullptr) > tolerance ||
        !PaintsFaithfully(curve))
      return false;
    std::vector<double> all = t;
    Reparameterise(s, curve, all);
    return FitError(s, curve, all, covered) <= tolerance;
  };
  return check(2) || check(3);
}

// How far disc D reaches outside the union of the given discs, measured at points round its
// circle.
double OverhangOfUnion(const Disc& d, const std::vector<Disc>& discs) {
  constexpr int Points = 32;  // a 32-gon errs by under 0.5% of the radius
  double worst = 0;
  for (int k = 0; k < Points; ++k) {
    const double a = 2 * std::numbers::pi * k / Points;
    const double x = d.X + d.R * std::cos(a), y = d.Y + d.R * std::sin(a);
    double outside = std::numeric_limits<double>::max();
    for (const Disc& c : discs) outside = std::min(outside, std::sqrt((x - c.X) * (x - c.X) + (y - c.Y) * (y - c.Y)) - c.R);
    worst = std::max(worst, outside);
  }
  return worst;
}

// A wide round end whose outline was simplified to a flat end with two corners prunes into a
// fork of two short stubs, one towards each corner, each of which would cost a curve. Where
// the disc through both stub tips stays within the tolerance of what they cover, the fork
// becomes one straight stub ending in that disc.
// Samples along the merged stub, as far apart as the skeleton's own.
constexpr double StubSampleStep = 0.5;

void MergeEndForks(SkeletonGraph& g, Adjacency& adj, std::vector<std::vector<Disc>>& hanging,
                   double tolerance) {
  const std::size_t nodes = g.Nodes.size();
  for (std::size_t v = 0; v < nodes; ++v) {
    if (adj.Degree[v] != 3) continue;
    std::vector<int> stubs;
    for (const int e : adj.Of[v]) {
      if (!Attached(g, e, int(v))) continue;
      const int other = g.Edges[e].A == int(v) ? g.Edges[e].B : g.Edges[e].A;
      if (adj.Degree[other] == 1 && CentreDistance(g.Nodes[other], g.Nodes[v]) <= g.Nodes[v].R) stubs.push_back(e);
    }
    if (stubs.size() != 2) continue;
    // A copy: adding the merged tip below may move the nodes.
    const Disc node = g.Nodes[v];
    const int t1 = g.Edges[stubs[0]].A == int(v) ? g.Edges[stubs[0]].B : g.Edges[stubs[0]].A;
    const int t2 = g.Edges[stubs[1]].A == int(v) ? g.Edges[stubs[1]].B : g.Edges[stubs[1]].A;
    const Disc& a = g.Nodes[t1];
    const Disc& b = g.Nodes[t2];
    // The smallest disc holding both tips' discs.
    const double gap = CentreDistance(a, b);
    Disc end;
    if (gap + b.R <= a.R) {
      end = a;
    } else if (gap + a.R <= b.R) {
      end = b;
    } else {
      end.R = (gap + a.R + b.R) / 2;
      const double k = gap > 0 ? (end.R - a.R) / gap : 0;
      end.X = a.X + k * (b.X - a.X);
      end.Y = a.Y + k * (b.Y - a.Y);
    }
    std::vector<Disc> covered{node};
    for (const int e : stubs) covered.insert(covered.end(), g.Edges[e].Samples.begin(), g.Edges[e].Samples.end());
    if (OverhangOfUnion(end, covered) > tolerance) continue;
    bool holds = true;
    for (const int tip : {t1, t2})
      for (const Disc& h : hanging[tip]) holds = holds && Overhang(h, end) <= tolerance;
    if (!holds) continue;
    for (const int e : stubs) {
      g.Edges[e].Alive = false;
      --adj.Degree[g.Edges[e].A];
      --adj.Degree[g.Edges[e].B];
    }
    const int tip = g.AddNode(end);
    adj.AddNode();
    hanging.emplace_back();
    for (const int t : {t1, t2}) hanging[tip].insert(hanging[tip].end(), hanging[t].begin(), hanging[t].end());
    SkeletonGraph::Edge edge;
    edge.A = int(v);
    edge.B = tip;
    const double length = CentreDistance(node, end);
    const int steps = std::max(1, int(std::ceil(length / StubSampleStep)));
    for (int k = 0; k <= steps; ++k) {
      const double t = double(k) / steps;
      edge.Samples.push_back({node.X + t * (end.X - node.X), node.Y + t * (end.Y - node.Y),
                              node.R + t * (end.R - node.R)});
    }
    g.Edges.push_back(std::move(edge));
    adj.Of.back().push_back(int(g.Edges.size()) - 1);
    adj.Of[v].push_back(int(g.Edges.size()) - 1);
    adj.Degree[v] += 1;
    adj.Degree[std::size_t(tip)] = 1;
  }
}

void PruneSkeleton(SkeletonGraph& g, double tolerance) {
  Adjacency adj(g);
  std::vector<std::vector<Disc>> hanging(g.Nodes.size());
  std::vector<std::uint8_t> done(g.Nodes.size(), 0);
  std::deque<int> leaves;
  for (std::size_t v = 0; v < g.Nodes.size(); ++v)
    if (adj.Degree[v] == 1) leaves.push_back(int(v));

  while (!leaves.empty()) {
    const int leaf = leaves.front();
    leaves.pop_front();
    if (done[leaf] || adj.Degree[leaf] != 1) continue;
    done[leaf] = 1;
    // Walk from the leaf through nodes of degree 2.
    struct Step {
      int Edge;
      bool Forward;
      std::size_t Start;  // position of the step's first disc in seq
    };
    std::vector<Step> steps;
    std::vector<Disc> seq;
    std::vector<int> nodeAt;  // node index at each position of seq, or -1
    int at = leaf, came = -1;
    for (;;) {
      int next = -1;
      for (const int e : adj.Of[at])
        if (e != came && Attached(g, e, at)) {
          next = e;
          break;
        }
      if (next < 0) break;
      const auto& edge = g.Edges[next];
      const bool forward = edge.A == at;
      const std::size_t start = seq.empty() ? 0 : seq.size() - 1;
      if (seq.empty()) {
        seq.push_back(g.Nodes[at]);
        nodeAt.push_back(at);
      }
      const std::size_t q = edge.Samples.size();
      for (std::size_t k = 1; k < q; ++k) {
        seq.push_back(edge.Samples[forward ? k : q - 1 - k]);
        nodeAt.push_back(-1);
      }
      at = forward ? edge.B : edge.A;
      nodeAt.back() = at;
      seq.back() = g.Nodes[at];
      steps.push_back({next, forward, start});
      came = next;
      if (adj.Degree[at] != 2 || at == leaf || steps.size() > g.Edges.size()) break;
    }
    if (steps.empty() || at == leaf) continue;
    const int end = at;
    const bool wholeGraph = adj.Degree[end] == 1;
    const std::size_t m = seq.size() - 1;

    // The furthest cut whose disc every removed disc overhangs by at most the tolerance. The
    // overhang is not monotone along the chain (discs grow towards the middle of a shape), so
    // the whole chain is searched; since radii change no faster than centres move, an overhang
    // E at one place is above E - 2s at arc length s further on, which lets the search skip.
    std::vector<double> along(m + 1, 0);
    for (std::size_t c = 1; c <= m; ++c) along[c] = along[c - 1] + CentreDistance(seq[c], seq[c - 1]);
    std::vector<Disc> removed = hanging[leaf];
    std::vector<std::size_t> removedAt(m + 1, removed.size());
    std::size_t cut = 0, added = 0, worstAt = removed.size();
    const std::size_t last = wholeGraph ? m - 1 : m;
    for (std::size_t c = 1; c <= last;) {
      for (; added < c; ++added) {
        removed.push_back(seq[added]);
        if (added > 0 && nodeAt[added] >= 0)
          removed.insert(removed.end(), hanging[nodeAt[added]].begin(), hanging[nodeAt[added]].end());
      }
      // The disc that overhung most at the last rejected cut usually rejects this one too;
      // its overhang alone bounds the skip as well as the worst does.
      double worst = worstAt < removed.size() ? Overhang(removed[worstAt], seq[c]) : 0;
      if (worst <= tolerance)
        for (std::size_t i = 0; i < removed.size(); ++i) {
          const double o = Overhang(removed[i], seq[c]);
          if (o > worst) {
            worst = o;
            worstAt = i;
          }
        }
      if (worst <= tolerance) {
        removedAt[c] = removed.size();
        cut = c++;
        continue;
      }
      const double reach = along[c] + (worst - tolerance) / 2;
      if (along[m] - along[c] < (worst - tolerance) / 2) break;
      do ++c;
      while (c <= last && along[c] < reach);
    }
    if (cut == 0) continue;
    removed.resize(removedAt[cut]);

    auto kill = [&](int e) {
      g.Edges[e].Alive = false;
      --adj.Degree[g.Edges[e].A];
      --adj.Degree[g.Edges[e].B];
    };
    if (cut == m) {
      for (const Step& s : steps) kill(s.Edge);
      hanging[end].insert(hanging[end].end(), removed.begin(), removed.end());
      if (adj.Degree[end] == 1) leaves.push_back(end);
      continue;
    }
    // Keep from the cut on: the steps before it go, the step containing it is shortened.
    std::size_t k = 0;
    while (k + 1 < steps.size() && steps[k + 1].Start <= cut) ++k;
    for (std::size_t i = 0; i < k; ++i) kill(steps[i].Edge);
    int newLeaf;
    if (nodeAt[cut] >= 0) {
      newLeaf = nodeAt[cut];
      if (steps[k].Start == cut) {
        // The cut is the node where step k starts: nothing more to shorten.
      } else {
        kill(steps[k].Edge);  // the cut is step k's far node
      }
    } else {
      auto& edge = g.Edges[steps[k].Edge];
      const std::size_t local = cut - steps[k].Start, q = edge.Samples.size();
      newLeaf = g.AddNode(seq[cut]);
      adj.AddNode();
      hanging.emplace_back();
      done.push_back(0);
      if (steps[k].Forward) {
        --adj.Degree[edge.A];
        edge.A = newLeaf;
        edge.Samples.erase(edge.Samples.begin(), edge.Samples.begin() + std::ptrdiff_t(local));
      } else {
        --adj.Degree[edge.B];
        edge.B = newLeaf;
        edge.Samples.resize(q - local);
      }
      adj.Of[newLeaf].push_back(steps[k].Edge);
      adj.Degree[newLeaf] = 1;
    }
    hanging[newLeaf].insert(hanging[newLeaf].end(), removed.begin(), removed.end());
    done[newLeaf] = 1;
  }
  MergeEndForks(g, adj, hanging, tolerance);
  g.HoldsPruned.assign(g.Nodes.size(), 0);
  for (std::size_t v = 0; v < g.Nodes.size(); ++v) g.HoldsPruned[v] = hanging[v].empty() ? 0 : 1;
}

FatCurves FitSkeleton(const SkeletonGraph& g, double tolerance) {
  FatCurves out;
  const Adjacency adj(g);
  const std::size_t edges = g.Edges.size(), nodes = g.Nodes.size();
  // Ends are numbered 2e (at node A) and 2e+1 (at node B); partner[end] continues the path,
  // at the same node or, across a junction cluster, at another node of it.
  std::vector<int> partner(2 * edges, -1);
  auto endNode = [&](int end) { return end % 2 == 0 ? g.Edges[end / 2].A : g.Edges[end / 2].B; };
  // The unit direction from a node into an edge, measured DirectionReach along it.
  auto direction = [&](int end) {
    const auto& s = g.Edges[end / 2].Samples;
    const bool fromA = end % 2 == 0;
    const Disc& origin = fromA ? s.front() : s.back();
    Disc far = fromA ? s.back() : s.front();
    for (std::size_t k = 1; k < s.size(); ++k) {
      const Disc& d = fromA ? s[k] : s[s.size() - 1 - k];
      far = d;
      if (CentreDistance(d, origin) >= DirectionReach) break;
    }
    const double len = CentreDistance(far, origin);
    return len > 0 ? std::pair{(far.X - origin.X) / len, (far.Y - origin.Y) / len}
                   : std::pair{0.0, 0.0};
  };

  // Junctions joined by an edge shorter than either's radius (two strokes crossing at an angle
  // meet in two such junctions) act as one: the branches around them are paired as a whole.
  UnionFind clusters(nodes);
  auto find = [&](int v) { return clusters.Find(v); };
  std::vector<std::uint8_t> internal(edges, 0);
  for (std::size_t e = 0; e < edges; ++e) {
    const auto& edge = g.Edges[e];
    if (!edge.Alive || edge.A == edge.B || adj.Degree[edge.A] < 3 || adj.Degree[edge.B] < 3) continue;
    const Disc& a = g.Nodes[edge.A];
    const Disc& b = g.Nodes[edge.B];
    if (CentreDistance(a, b) >= std::min(a.R, b.R)) continue;
    internal[e] = 1;
    clusters.Unite(edge.A, edge.B);
  }
  std::vector<std::vector<int>> clusterEnds(nodes);
  for (std::size_t e = 0; e < edges; ++e)
    if (g.Edges[e].Alive && !internal[e])
      for (const int end : {int(2 * e), int(2 * e + 1)}) clusterEnds[find(endNode(end))].push_back(end);

  std::vector<std::uint8_t> claimed(edges, 0), dropped(edges, 0);
  // Continues the path from end A (into its edge) to end B: directly at one node, else along
  // unclaimed internal edges of the cluster, else by a jump that the fit bridges.
  // Breadth-first search state, kept across calls: only the nodes a search reached are reset.
  std::vector<int> cameBy(nodes, -2), reached;
  auto link = [&](int a, int b) {
    const int u = endNode(a), v = endNode(b);
    std::vector<int> via;
    if (u != v) {
      std::deque<int> queue{u};
      cameBy[u] = -1;
      reached.assign(1, u);
      while (!queue.empty() && cameBy[v] == -2) {
        const int at = queue.front();
        queue.pop_front();
        for (const int e : adj.Of[at]) {
          if (!internal[e] || claimed[e]) continue;
          const int next = g.Edges[e].A == at ? g.Edges[e].B : g.Edges[e].A;
          if (cameBy[next] != -2) continue;
          cameBy[next] = e;
          reached.push_back(next);
          queue.push_back(next);
        }
      }
      if (cameBy[v] != -2)
        for (int at = v; at != u;) {
          const int e = cameBy[at];
          via.push_back(e);
          at = g.Edges[e].A == at ? g.Edges[e].B : g.Edges[e].A;
        }
      std::reverse(via.begin(), via.end());
      for (const int n : reached) cameBy[n] = -2;
    }
    int previous = a, at = u;
    for (const int e : via) {
      claimed[e] = 1;
      const int near = g.Edges[e].A == at ? 2 * e : 2 * e + 1;
      partner[previous] = near;
      partner[near] = previous;
      previous = near ^ 1;
      at = endNode(previous);
    }
    partner[previous] = b;
    partner[b] = previous;
  };
  std::vector<std::uint8_t> lends(nodes, 0);  // node discs that may stand for nearby samples
  for (std::size_t r = 0; r < nodes; ++r) {
    const std::vector<int>& ends = clusterEnds[r];
    if (ends.size() == 2) {
      link(ends[0], ends[1]);
    } else if (ends.size() >= 3) {
      struct Pair {
        double Turn;
        int A, B;
      };
      std::vector<Pair> pairs;
      for (std::size_t i = 0; i < ends.size(); ++i)
        for (std::size_t j = i + 1; j < ends.size(); ++j) {
          const auto [ax, ay] = direction(ends[i]);
          const auto [bx, by] = direction(ends[j]);
          const double turn = std::acos(std::clamp(-(ax * bx + ay * by), -1.0, 1.0));
          if (turn < MaxTurn) pairs.push_back({turn, ends[i], ends[j]});
        }
      std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.Turn < b.Turn; });
      for (const Pair& p : pairs)
        if (partner[p.A] < 0 && partner[p.B] < 0) link(p.A, p.B);
    }
  }
  // A junction's disc is drawn when a path ends there; where two or more paths cross a
  // cluster and every branch passes on, the branches' own bands cover the crossing, and the
  // internal edges no path took are left out, unless removed branches rely on a disc there. (A
  // single path through a cluster is no crossing: in a wide blob the cluster's discs reach far
  // beyond the path's band.)
  {
    std::vector<std::uint8_t> open(nodes, 0), holds(nodes, 0);
    for (std::size_t v = 0; v < nodes; ++v) {
      if (v < g.HoldsPruned.size() && g.HoldsPruned[v]) holds[find(int(v))] = 1;
      if (find(int(v)) == int(v) && clusterEnds[v].size() < 4) open[v] = 1;
      for (const int end : clusterEnds[v])
        if (partner[end] < 0) open[v] = 1;
    }
    for (std::size_t e = 0; e < edges; ++e)
      if (internal[e] && !claimed[e] && !holds[find(g.Edges[e].A)] && !open[find(g.Edges[e].A)])
        dropped[e] = 1;
    for (std::size_t e = 0; e < edges; ++e)
      if (internal[e] && !claimed[e] && !dropped[e]) open[find(g.Edges[e].A)] = 1;
    for (std::size_t v = 0; v < nodes; ++v) {
      if (adj.Degree[v] < 3) continue;
      const int c = find(int(v));
      bool endsHere = false;
      for (const int e : adj.Of[v])
        for (const int end : {2 * e, 2 * e + 1})
          if (endNode(end) == int(v) && g.Edges[e].Alive && !dropped[e] && partner[end] < 0) endsHere = true;
      lends[v] = endsHere || (!open[c] && !holds[c]);
    }
  }

  std::vector<int> circleOf(nodes, -1);
  auto nodeCircle = [&](int node) {
    if (circleOf[node] < 0) {
      circleOf[node] = int(out.Circles.size());
      out.Circles.push_back(g.Nodes[node]);
    }
    return circleOf[node];
  };
  std::vector<std::uint8_t> used(edges, 0);
  for (std::size_t e = 0; e < edges; ++e) used[e] = dropped[e];

  // Follows a path from the given end and fits it.
  auto trace = [&](int firstEnd) {
    std::vector<Disc> seq;
    std::vector<int> nodeAt;
    int end = firstEnd;
    seq.push_back(g.Nodes[endNode(end)]);
    nodeAt.push_back(endNode(end));
    while (end >= 0 && !used[end / 2]) {
      const int e = end / 2;
      used[e] = 1;
      if (endNode(end) != nodeAt.back()) {  // a jump across a junction cluster
        seq.push_back(g.Nodes[endNode(end)]);
        nodeAt.push_back(endNode(end));
      }
      const auto& s = g.Edges[e].Samples;
      const bool fromA = end % 2 == 0;
      for (std::size_t k = 1; k < s.size(); ++k) {
        seq.push_back(fromA ? s[k] : s[s.size() - 1 - k]);
        nodeAt.push_back(-1);
      }
      const int farEnd = fromA ? 2 * e + 1 : 2 * e;
      seq.back() = g.Nodes[endNode(farEnd)];
      nodeAt.back() = endNode(farEnd);
      end = partner[farEnd];
    }
    const std::size_t last = seq.size() - 1;
    // Samples that a junction's disc, or the crossing branches, cover within the tolerance.
    std::vector<std::uint8_t> covered(seq.size(), 0);
    {
      std::vector<double> along(seq.size(), 0);
      for (std::size_t i = 1; i < seq.size(); ++i) along[i] = along[i - 1] + CentreDistance(seq[i], seq[i - 1]);
      for (std::size_t k = 0; k <= last; ++k) {
        if (nodeAt[k] < 0 || !lends[nodeAt[k]]) continue;
        const Disc& junction = g.Nodes[nodeAt[k]];
        const double reach = junction.R + tolerance;
        for (std::size_t i = k; i <= last && along[i] - along[k] <= reach; ++i)
          if (Overhang(seq[i], junction) <= tolerance) covered[i] = 1;
        for (std::size_t i = k + 1; i-- > 0 && along[k] - along[i] <= reach;)
          if (Overhang(seq[i], junction) <= tolerance) covered[i] = 1;
      }
    }
    // Greedy: from each start, the longest run that one curve fits. A leaf's circle belongs to
    // this path alone, so the fit may move it.
    std::size_t from = 0;
    const bool closed = nodeAt[0] == nodeAt[last];
    const bool freeStart = !closed && adj.Degree[nodeAt[0]] == 1;
    const bool freeEnd = !closed && adj.Degree[nodeAt[last]] == 1;
    std::vector<Disc> curve, part;
    std::vector<std::uint8_t> partCovered;
    int fromCircle = freeStart ? -1 : nodeCircle(nodeAt[0]);
    auto fits = [&](std::size_t to) {
      part.assign(seq.begin() + std::ptrdiff_t(from), seq.begin() + std::ptrdiff_t(to) + 1);
      partCovered.assign(covered.begin() + std::ptrdiff_t(from), covered.begin() + std::ptrdiff_t(to) + 1);
      const bool anyCovered = std::find(partCovered.begin(), partCovered.end(), 1) != partCovered.end();
      return FitOneCurve(part, tolerance, curve, from == 0 && freeStart, to == last && freeEnd,
                         anyCovered ? &partCovered : nullptr);
    };
    auto circleAt = [&](std::size_t pos) {
      if (nodeAt[pos] >= 0) return nodeCircle(nodeAt[pos]);
      out.Circles.push_back(seq[pos]);
      return int(out.Circles.size()) - 1;
    };
    while (from < last) {
      std::size_t good = from + 1, bad = last + 1;
      for (std::size_t probe = from + 2; good < last;) {
        probe = std::min(probe, last);
        if (fits(probe)) {
          good = probe;
          probe = from + 2 * (probe - from);
        } else {
          bad = probe;
          break;
        }
      }
      while (bad - good > 1) {
        const std::size_t mid = (good + bad) / 2;
        if (fits(mid))
          good = mid;
        else
          bad = mid;
      }
      fits(good);
      if (fromCircle < 0) {
        fromCircle = int(out.Circles.size());
        out.Circles.push_back(curve.front());
      }
      int toCircle;
      if (good == last && freeEnd) {
        toCircle = int(out.Circles.size());
        out.Circles.push_back(curve.back());
      } else {
        toCircle = circleAt(good);
      }
      std::vector<int> indexes{fromCircle};
      if (curve.size() == 3) {
        indexes.push_back(int(out.Circles.size()));
        out.Circles.push_back(curve[1]);
      }
      indexes.push_back(toCircle);
      out.Curves.push_back(std::move(indexes));
      from = good;
      fromCircle = toCircle;
    }
  };

  for (std::size_t v = 0; v < nodes; ++v)
    for (const int e : adj.Of[v]) {
      if (!g.Edges[e].Alive || used[e]) continue;
      for (const int end : {2 * e, 2 * e + 1})
        if (endNode(end) == int(v) && partner[end] < 0 && !used[e]) trace(end);
    }
  // What is left are cycles: each is cut once, at the node where its tracing starts.
  for (std::size_t e = 0; e < edges; ++e)
    if (g.Edges[e].Alive && !used[e]) trace(int(2 * e));
  return out;
}

}  // namespace engraving::frombitmap
