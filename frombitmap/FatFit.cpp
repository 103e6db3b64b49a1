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
                               std::size_t controls, bool freeStart, bool freeEnd,
                               CoverFlags ignored) {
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

bool FitOneCurve(const std::vector<Disc>& samples, double tolerance, std::vector<Disc>& curve,
                 bool freeStart, bool freeEnd, const std::vector<std::uint8_t>* covered) {
  if (covered && covered->size() != samples.size()) covered = nullptr;
  const std::size_t n = samples.size();
  curve = {samples.front(), samples.back()};
  if (n <= 2) return EnvelopeExists(curve);
  // Chord-length parameters in (x, y, r).
  std::vector<double> t(n, 0);
  for (std::size_t i = 1; i < n; ++i) {
    const double dx = samples[i].X - samples[i - 1].X, dy = samples[i].Y - samples[i - 1].Y,
                 dr = samples[i].R - samples[i - 1].R;
    t[i] = t[i - 1] + std::sqrt(dx * dx + dy * dy + dr * dr);
  }
  const double total = t.back();
  if (!(total > 0)) return false;
  for (double& v : t) v /= total;
  if (n <= MaxFitSamples) {
    if (FitWith(samples, 2, freeStart, freeEnd, t, curve, covered) <= tolerance &&
        PaintsFaithfully(curve))
      return true;
    return FitWith(samples, 3, freeStart, freeEnd, t, curve, covered) <= tolerance &&
           PaintsFaithfully(curve);
  }
  // Long runs are fitted on evenly spaced samples, then checked against all of them.
  std::vector<Disc> few;
  std::vector<double> fewT;
  std::vector<std::uint8_t> fewCovered;
  for (std::size_t k = 0; k < MaxFitSamples; ++k) {
    const std::size_t i = k * (n - 1) / (MaxFitSamples - 1);
    few.push_back(samples[i]);
    fewT.push_back(t[i]);
    fewCovered.push_back(covered ? (*covered)[i] : 0);
  }
  auto check = [&](std::size_t controls) {
    if (FitWith(few, controls, freeStart, freeEnd, fewT, curve, covered ? &fewCovered : nullptr) >
            tolerance ||
        !PaintsFaithfully(curve))
      return false;
    std::vector<double> all = t;
    Reparameterise(samples, curve, all);
    return FitError(samples, curve, all, covered) <= tolerance;
  };
  return check(2) || check(3);
}

namespace {

// How far disc D reaches outside the union of the given discs, measured at points round its
// circle.
double OverhangOfUnion(const Disc& d, const std::vector<Disc>& discs) {
  constexpr int Points = 32;  // a 32-gon errs by under 0.5% of the radius
  double worst = 0;
  for (int k = 0; k < Points; ++k) {
    const double a = 2 * std::numbers::pi * k / Points;
    const double x = d.X + d.R * std::cos(a), y = d.Y + d.R * std::sin(a);
    double outside = std::numeric_limits<double>::max();
    for (const Disc& c : discs)
      outside = std::min(outside, std::sqrt((x - c.X) * (x - c.X) + (y - c.Y) * (y - c.Y)) - c.R);
    worst = std::max(worst, outside);
  }
  return worst;
}

// The smallest disc holding discs A and B.
Disc SmallestHolding(const Disc& a, const Disc& b) {
  const double gap = CentreDistance(a, b);
  if (gap + b.R <= a.R) return a;
  if (gap + a.R <= b.R) return b;
  Disc end;
  end.R = (gap + a.R + b.R) / 2;
  const double k = gap > 0 ? (end.R - a.R) / gap : 0;
  end.X = a.X + k * (b.X - a.X);
  end.Y = a.Y + k * (b.Y - a.Y);
  return end;
}

// Samples along a merged stub, as far apart as the skeleton's own.
constexpr double StubSampleStep = 0.5;

// A chain walked from a leaf through nodes of degree 2: its discs in order, the node at each
// position (-1 between nodes) and the edges it took.
struct Chain {
  struct Step {
    int Edge;
    bool Forward;
    std::size_t Start;  // position of the step's first disc in Seq
  };
  std::vector<Step> Steps;
  std::vector<Disc> Seq;
  std::vector<int> NodeAt;
  int End = -1;  // the node where the walk stopped
};

// Pruning's state: the graph being pruned, its live adjacency, and per node the discs of the
// removed branches that rely on it.
class Pruner {
 public:
  Pruner(SkeletonGraph& graph, double tolerance)
      : G(graph),
        Adj(graph),
        Tolerance(tolerance),
        Hanging(graph.Nodes.size()),
        Done(graph.Nodes.size(), 0) {}

  void Run() {
    for (std::size_t v = 0; v < G.Nodes.size(); ++v)
      if (Adj.Degree[v] == 1) Leaves.push_back(int(v));
    while (!Leaves.empty()) {
      const int leaf = Leaves.front();
      Leaves.pop_front();
      if (Done[leaf] || Adj.Degree[leaf] != 1) continue;
      Done[leaf] = 1;
      Chain chain = Walk(leaf);
      if (chain.Steps.empty() || chain.End == leaf) continue;
      std::vector<Disc> removed;
      const std::size_t cut = FurthestCut(chain, leaf, removed);
      if (cut > 0) Cut(chain, cut, removed);
    }
    MergeEndForks();
    G.HoldsPruned.assign(G.Nodes.size(), 0);
    for (std::size_t v = 0; v < G.Nodes.size(); ++v) G.HoldsPruned[v] = Hanging[v].empty() ? 0 : 1;
  }

 private:
  void Kill(int e) {
    G.Edges[e].Alive = false;
    --Adj.Degree[G.Edges[e].A];
    --Adj.Degree[G.Edges[e].B];
  }

  int AddNode(const Disc& d) {
    const int node = G.AddNode(d);
    Adj.AddNode();
    Hanging.emplace_back();
    return node;
  }

  // Walks from the leaf through nodes of degree 2.
  Chain Walk(int leaf) const {
    Chain chain;
    auto& seq = chain.Seq;
    auto& nodeAt = chain.NodeAt;
    int at = leaf, came = -1;
    for (;;) {
      int next = -1;
      for (const int e : Adj.Of[at])
        if (e != came && Attached(G, e, at)) {
          next = e;
          break;
        }
      if (next < 0) break;
      const auto& edge = G.Edges[next];
      const bool forward = edge.A == at;
      const std::size_t start = seq.empty() ? 0 : seq.size() - 1;
      if (seq.empty()) {
        seq.push_back(G.Nodes[at]);
        nodeAt.push_back(at);
      }
      const std::size_t q = edge.Samples.size();
      for (std::size_t k = 1; k < q; ++k) {
        seq.push_back(edge.Samples[forward ? k : q - 1 - k]);
        nodeAt.push_back(-1);
      }
      at = forward ? edge.B : edge.A;
      nodeAt.back() = at;
      seq.back() = G.Nodes[at];
      chain.Steps.push_back({next, forward, start});
      came = next;
      if (Adj.Degree[at] != 2 || at == leaf || chain.Steps.size() > G.Edges.size()) break;
    }
    chain.End = at;
    return chain;
  }

  // The furthest cut whose disc every removed disc overhangs by at most the tolerance, or 0;
  // Removed receives the discs removed up to it. The overhang is not monotone along the chain
  // (discs grow towards the middle of a shape), so the whole chain is searched; since radii
  // change no faster than centres move, an overhang E at one place is above E - 2s at arc
  // length s further on, which lets the search skip.
  std::size_t FurthestCut(const Chain& chain, int leaf, std::vector<Disc>& removed) const {
    const auto& seq = chain.Seq;
    const auto& nodeAt = chain.NodeAt;
    const std::size_t m = seq.size() - 1;
    const bool wholeGraph = Adj.Degree[chain.End] == 1;
    std::vector<double> along(m + 1, 0);
    for (std::size_t c = 1; c <= m; ++c)
      along[c] = along[c - 1] + CentreDistance(seq[c], seq[c - 1]);
    removed = Hanging[leaf];
    std::vector<std::size_t> removedAt(m + 1, removed.size());
    std::size_t cut = 0, added = 0, worstAt = removed.size();
    const std::size_t last = wholeGraph ? m - 1 : m;
    for (std::size_t c = 1; c <= last;) {
      for (; added < c; ++added) {
        removed.push_back(seq[added]);
        if (added > 0 && nodeAt[added] >= 0)
          removed.insert(removed.end(), Hanging[nodeAt[added]].begin(),
                         Hanging[nodeAt[added]].end());
      }
      // The disc that overhung most at the last rejected cut usually rejects this one too;
      // its overhang alone bounds the skip as well as the worst does.
      double worst = worstAt < removed.size() ? Overhang(removed[worstAt], seq[c]) : 0;
      if (worst <= Tolerance)
        for (std::size_t i = 0; i < removed.size(); ++i) {
          const double o = Overhang(removed[i], seq[c]);
          if (o > worst) {
            worst = o;
            worstAt = i;
          }
        }
      if (worst <= Tolerance) {
        removedAt[c] = removed.size();
        cut = c++;
        continue;
      }
      const double reach = along[c] + (worst - Tolerance) / 2;
      if (along[m] - along[c] < (worst - Tolerance) / 2) break;
      do ++c;
      while (c <= last && along[c] < reach);
    }
    removed.resize(removedAt[cut]);
    return cut;
  }

  // Removes the chain up to position Cut; the removed discs then rely on the disc there.
  void Cut(const Chain& chain, std::size_t cut, const std::vector<Disc>& removed) {
    const auto& steps = chain.Steps;
    const int end = chain.End;
    if (cut == chain.Seq.size() - 1) {
      for (const Chain::Step& s : steps) Kill(s.Edge);
      Hanging[end].insert(Hanging[end].end(), removed.begin(), removed.end());
      if (Adj.Degree[end] == 1) Leaves.push_back(end);
      return;
    }
    // Keep from the cut on: the steps before it go, the step containing it is shortened.
    std::size_t k = 0;
    while (k + 1 < steps.size() && steps[k + 1].Start <= cut) ++k;
    for (std::size_t i = 0; i < k; ++i) Kill(steps[i].Edge);
    int newLeaf;
    if (chain.NodeAt[cut] >= 0) {
      newLeaf = chain.NodeAt[cut];
      // Unless the cut is the node where step k starts, it is step k's far node.
      if (steps[k].Start != cut) Kill(steps[k].Edge);
    } else {
      newLeaf = ShortenStep(steps[k], cut, chain.Seq[cut]);
    }
    Hanging[newLeaf].insert(Hanging[newLeaf].end(), removed.begin(), removed.end());
    Done[newLeaf] = 1;
  }

  // Cuts a step's edge at chain position Cut, between its nodes: a new leaf there, with Disc.
  int ShortenStep(const Chain::Step& step, std::size_t cut, const Disc& disc) {
    auto& edge = G.Edges[step.Edge];
    const std::size_t local = cut - step.Start, q = edge.Samples.size();
    const int newLeaf = AddNode(disc);
    Done.push_back(0);
    if (step.Forward) {
      --Adj.Degree[edge.A];
      edge.A = newLeaf;
      edge.Samples.erase(edge.Samples.begin(), edge.Samples.begin() + std::ptrdiff_t(local));
    } else {
      --Adj.Degree[edge.B];
      edge.B = newLeaf;
      edge.Samples.resize(q - local);
    }
    Adj.Of[newLeaf].push_back(step.Edge);
    Adj.Degree[newLeaf] = 1;
    return newLeaf;
  }

  // The two stubs of a fork at node V: leaf edges whose tip lies inside V's disc.
  std::vector<int> ForkStubs(std::size_t v) const {
    std::vector<int> stubs;
    for (const int e : Adj.Of[v]) {
      if (!Attached(G, e, int(v))) continue;
      const int other = G.Edges[e].A == int(v) ? G.Edges[e].B : G.Edges[e].A;
      if (Adj.Degree[other] == 1 && CentreDistance(G.Nodes[other], G.Nodes[v]) <= G.Nodes[v].R)
        stubs.push_back(e);
    }
    return stubs;
  }

  // A wide round end whose outline was simplified to a flat end with two corners prunes into a
  // fork of two short stubs, one towards each corner, each of which would cost a curve. Where
  // the disc through both stub tips stays within the tolerance of what they cover, the fork
  // becomes one straight stub ending in that disc.
  void MergeEndForks() {
    const std::size_t nodes = G.Nodes.size();
    for (std::size_t v = 0; v < nodes; ++v) {
      if (Adj.Degree[v] != 3) continue;
      const std::vector<int> stubs = ForkStubs(v);
      if (stubs.size() != 2) continue;
      const int t1 = G.Edges[stubs[0]].A == int(v) ? G.Edges[stubs[0]].B : G.Edges[stubs[0]].A;
      const int t2 = G.Edges[stubs[1]].A == int(v) ? G.Edges[stubs[1]].B : G.Edges[stubs[1]].A;
      const Disc end = SmallestHolding(G.Nodes[t1], G.Nodes[t2]);
      std::vector<Disc> covered{G.Nodes[v]};
      for (const int e : stubs)
        covered.insert(covered.end(), G.Edges[e].Samples.begin(), G.Edges[e].Samples.end());
      if (OverhangOfUnion(end, covered) > Tolerance) continue;
      bool holds = true;
      for (const int tip : {t1, t2})
        for (const Disc& h : Hanging[tip]) holds = holds && Overhang(h, end) <= Tolerance;
      if (!holds) continue;
      for (const int e : stubs) Kill(e);
      const int tip = AddNode(end);
      for (const int t : {t1, t2})
        Hanging[tip].insert(Hanging[tip].end(), Hanging[t].begin(), Hanging[t].end());
      AddStub(int(v), tip);
    }
  }

  // A straight edge from node From to the new leaf Tip, sampled StubSampleStep apart.
  void AddStub(int from, int tip) {
    const Disc node = G.Nodes[from], end = G.Nodes[tip];
    SkeletonGraph::Edge edge;
    edge.A = from;
    edge.B = tip;
    const double length = CentreDistance(node, end);
    const int steps = std::max(1, int(std::ceil(length / StubSampleStep)));
    for (int k = 0; k <= steps; ++k) {
      const double t = double(k) / steps;
      edge.Samples.push_back({node.X + t * (end.X - node.X), node.Y + t * (end.Y - node.Y),
                              node.R + t * (end.R - node.R)});
    }
    G.Edges.push_back(std::move(edge));
    Adj.Of.back().push_back(int(G.Edges.size()) - 1);
    Adj.Of[from].push_back(int(G.Edges.size()) - 1);
    Adj.Degree[from] += 1;
    Adj.Degree[std::size_t(tip)] = 1;
  }

  SkeletonGraph& G;
  Adjacency Adj;
  const double Tolerance;
  std::vector<std::vector<Disc>> Hanging;  // per node
  std::vector<std::uint8_t> Done;          // per node: pruned from already
  std::deque<int> Leaves;
};

}  // namespace

void PruneSkeleton(SkeletonGraph& graph, double tolerance) { Pruner(graph, tolerance).Run(); }

namespace {

// A path through the skeleton: its discs in order, and the node at each position (-1 between
// nodes).
struct SkeletonPath {
  std::vector<Disc> Seq;
  std::vector<int> NodeAt;
};

// Cutting a pruned skeleton into paths and fitting each. Edge ends are numbered 2e (at node A)
// and 2e+1 (at node B); Partner[end] continues the path, at the same node or, across a
// junction cluster, at another node of it.
class PathFitter {
 public:
  PathFitter(const SkeletonGraph& graph, double tolerance)
      : G(graph),
        Adj(graph),
        Tolerance(tolerance),
        Edges(graph.Edges.size()),
        Nodes(graph.Nodes.size()),
        Partner(2 * Edges, -1),
        Clusters(Nodes),
        Internal(Edges, 0),
        ClusterEnds(Nodes),
        Claimed(Edges, 0),
        Dropped(Edges, 0),
        CameBy(Nodes, -2),
        Lends(Nodes, 0),
        CircleOf(Nodes, -1) {}

  FatCurves Run() {
    FindClusters();
    for (std::size_t r = 0; r < Nodes; ++r) PairEnds(ClusterEnds[r]);
    MarkCrossings();
    Used = Dropped;
    for (std::size_t v = 0; v < Nodes; ++v)
      for (const int e : Adj.Of[v]) {
        if (!G.Edges[e].Alive || Used[e]) continue;
        for (const int end : {2 * e, 2 * e + 1})
          if (EndNode(end) == int(v) && Partner[end] < 0 && !Used[e]) Trace(end);
      }
    // What is left are cycles: each is cut once, at the node where its tracing starts.
    for (std::size_t e = 0; e < Edges; ++e)
      if (G.Edges[e].Alive && !Used[e]) Trace(int(2 * e));
    return std::move(Out);
  }

 private:
  int EndNode(int end) const { return end % 2 == 0 ? G.Edges[end / 2].A : G.Edges[end / 2].B; }
  int OtherNode(int e, int node) const {
    return G.Edges[e].A == node ? G.Edges[e].B : G.Edges[e].A;
  }
  int Cluster(int node) { return Clusters.Find(node); }

  // The unit direction from a node into an edge, measured DirectionReach along it.
  std::pair<double, double> Direction(int end) const {
    const auto& s = G.Edges[end / 2].Samples;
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
  }

  // Junctions joined by an edge shorter than either's radius (two strokes crossing at an angle
  // meet in two such junctions) act as one: the branches around them are paired as a whole.
  void FindClusters() {
    for (std::size_t e = 0; e < Edges; ++e) {
      const auto& edge = G.Edges[e];
      if (!edge.Alive || edge.A == edge.B || Adj.Degree[edge.A] < 3 || Adj.Degree[edge.B] < 3)
        continue;
      const Disc& a = G.Nodes[edge.A];
      const Disc& b = G.Nodes[edge.B];
      if (CentreDistance(a, b) >= std::min(a.R, b.R)) continue;
      Internal[e] = 1;
      Clusters.Unite(edge.A, edge.B);
    }
    for (std::size_t e = 0; e < Edges; ++e)
      if (G.Edges[e].Alive && !Internal[e])
        for (const int end : {int(2 * e), int(2 * e + 1)})
          ClusterEnds[Cluster(EndNode(end))].push_back(end);
  }

  // The unclaimed internal edges from node U to node V, by breadth-first search; none when V
  // cannot be reached. Only the nodes a search reached are reset afterwards.
  std::vector<int> InternalRoute(int u, int v) {
    std::vector<int> via;
    std::deque<int> queue{u};
    CameBy[u] = -1;
    Reached.assign(1, u);
    while (!queue.empty() && CameBy[v] == -2) {
      const int at = queue.front();
      queue.pop_front();
      for (const int e : Adj.Of[at]) {
        if (!Internal[e] || Claimed[e]) continue;
        const int next = OtherNode(e, at);
        if (CameBy[next] != -2) continue;
        CameBy[next] = e;
        Reached.push_back(next);
        queue.push_back(next);
      }
    }
    if (CameBy[v] != -2)
      for (int at = v; at != u;) {
        const int e = CameBy[at];
        via.push_back(e);
        at = OtherNode(e, at);
      }
    std::reverse(via.begin(), via.end());
    for (const int n : Reached) CameBy[n] = -2;
    return via;
  }

  // Continues the path from end A (into its edge) to end B: directly at one node, else along
  // unclaimed internal edges of the cluster, else by a jump that the fit bridges.
  void Link(int a, int b) {
    const int u = EndNode(a), v = EndNode(b);
    const std::vector<int> via = u != v ? InternalRoute(u, v) : std::vector<int>{};
    int previous = a, at = u;
    for (const int e : via) {
      Claimed[e] = 1;
      const int near = G.Edges[e].A == at ? 2 * e : 2 * e + 1;
      Partner[previous] = near;
      Partner[near] = previous;
      previous = near ^ 1;
      at = EndNode(previous);
    }
    Partner[previous] = b;
    Partner[b] = previous;
  }

  // Pairs the branch ends of one cluster: two go on into each other, of more the pairs that
  // turn least go on first.
  void PairEnds(const std::vector<int>& ends) {
    if (ends.size() == 2) {
      Link(ends[0], ends[1]);
      return;
    }
    if (ends.size() < 3) return;
    struct Pair {
      double Turn;
      int A, B;
    };
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < ends.size(); ++i)
      for (std::size_t j = i + 1; j < ends.size(); ++j) {
        const auto [ax, ay] = Direction(ends[i]);
        const auto [bx, by] = Direction(ends[j]);
        const double turn = std::acos(std::clamp(-(ax * bx + ay * by), -1.0, 1.0));
        if (turn < MaxTurn) pairs.push_back({turn, ends[i], ends[j]});
      }
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair& a, const Pair& b) { return a.Turn < b.Turn; });
    for (const Pair& p : pairs)
      if (Partner[p.A] < 0 && Partner[p.B] < 0) Link(p.A, p.B);
  }

  // A junction's disc is drawn when a path ends there; where two or more paths cross a
  // cluster and every branch passes on, the branches' own bands cover the crossing, and the
  // internal edges no path took are left out, unless removed branches rely on a disc there. (A
  // single path through a cluster is no crossing: in a wide blob the cluster's discs reach far
  // beyond the path's band.) Sets Dropped and Lends.
  void MarkCrossings() {
    std::vector<std::uint8_t> open(Nodes, 0), holds(Nodes, 0);
    for (std::size_t v = 0; v < Nodes; ++v) {
      if (v < G.HoldsPruned.size() && G.HoldsPruned[v]) holds[Cluster(int(v))] = 1;
      if (Cluster(int(v)) == int(v) && ClusterEnds[v].size() < 4) open[v] = 1;
      for (const int end : ClusterEnds[v])
        if (Partner[end] < 0) open[v] = 1;
    }
    for (std::size_t e = 0; e < Edges; ++e)
      if (Internal[e] && !Claimed[e] && !holds[Cluster(G.Edges[e].A)] &&
          !open[Cluster(G.Edges[e].A)])
        Dropped[e] = 1;
    for (std::size_t e = 0; e < Edges; ++e)
      if (Internal[e] && !Claimed[e] && !Dropped[e]) open[Cluster(G.Edges[e].A)] = 1;
    for (std::size_t v = 0; v < Nodes; ++v) {
      if (Adj.Degree[v] < 3) continue;
      const int c = Cluster(int(v));
      bool endsHere = false;
      for (const int e : Adj.Of[v])
        for (const int end : {2 * e, 2 * e + 1})
          if (EndNode(end) == int(v) && G.Edges[e].Alive && !Dropped[e] && Partner[end] < 0)
            endsHere = true;
      Lends[v] = endsHere || (!open[c] && !holds[c]);
    }
  }

  // The shared circle of a node, added on first use.
  int NodeCircle(int node) {
    if (CircleOf[node] < 0) {
      CircleOf[node] = int(Out.Circles.size());
      Out.Circles.push_back(G.Nodes[node]);
    }
    return CircleOf[node];
  }

  int AddCircle(const Disc& d) {
    Out.Circles.push_back(d);
    return int(Out.Circles.size()) - 1;
  }

  // The path that starts at the given end, its edges marked used.
  SkeletonPath Follow(int firstEnd) {
    SkeletonPath path;
    auto& seq = path.Seq;
    auto& nodeAt = path.NodeAt;
    int end = firstEnd;
    seq.push_back(G.Nodes[EndNode(end)]);
    nodeAt.push_back(EndNode(end));
    while (end >= 0 && !Used[end / 2]) {
      const int e = end / 2;
      Used[e] = 1;
      if (EndNode(end) != nodeAt.back()) {  // a jump across a junction cluster
        seq.push_back(G.Nodes[EndNode(end)]);
        nodeAt.push_back(EndNode(end));
      }
      const auto& s = G.Edges[e].Samples;
      const bool fromA = end % 2 == 0;
      for (std::size_t k = 1; k < s.size(); ++k) {
        seq.push_back(fromA ? s[k] : s[s.size() - 1 - k]);
        nodeAt.push_back(-1);
      }
      const int farEnd = fromA ? 2 * e + 1 : 2 * e;
      seq.back() = G.Nodes[EndNode(farEnd)];
      nodeAt.back() = EndNode(farEnd);
      end = Partner[farEnd];
    }
    return path;
  }

  // The samples that a lending junction's disc covers within the tolerance.
  std::vector<std::uint8_t> CoveredSamples(const SkeletonPath& path) const {
    const auto& seq = path.Seq;
    const std::size_t last = seq.size() - 1;
    std::vector<std::uint8_t> covered(seq.size(), 0);
    std::vector<double> along(seq.size(), 0);
    for (std::size_t i = 1; i < seq.size(); ++i)
      along[i] = along[i - 1] + CentreDistance(seq[i], seq[i - 1]);
    for (std::size_t k = 0; k <= last; ++k) {
      if (path.NodeAt[k] < 0 || !Lends[path.NodeAt[k]]) continue;
      const Disc& junction = G.Nodes[path.NodeAt[k]];
      const double reach = junction.R + Tolerance;
      for (std::size_t i = k; i <= last && along[i] - along[k] <= reach; ++i)
        if (Overhang(seq[i], junction) <= Tolerance) covered[i] = 1;
      for (std::size_t i = k + 1; i-- > 0 && along[k] - along[i] <= reach;)
        if (Overhang(seq[i], junction) <= Tolerance) covered[i] = 1;
    }
    return covered;
  }

  void Trace(int firstEnd) {
    const SkeletonPath path = Follow(firstEnd);
    FitPath(path, CoveredSamples(path));
  }

  // Greedy: from each start, the longest run that one curve fits. A leaf's circle belongs to
  // this path alone, so the fit may move it.
  void FitPath(const SkeletonPath& path, const std::vector<std::uint8_t>& covered);

  const SkeletonGraph& G;
  const Adjacency Adj;
  const double Tolerance;
  const std::size_t Edges, Nodes;
  std::vector<int> Partner;
  UnionFind Clusters;
  std::vector<std::uint8_t> Internal;         // per edge: joins two junctions of a cluster
  std::vector<std::vector<int>> ClusterEnds;  // per cluster root: the branch ends around it
  std::vector<std::uint8_t> Claimed;          // per edge: an internal edge a path runs along
  std::vector<std::uint8_t> Dropped;          // per edge: an internal edge left out
  std::vector<int> CameBy, Reached;           // the route search's state
  std::vector<std::uint8_t> Lends;  // per node: its disc may stand for nearby samples
  std::vector<std::uint8_t> Used;   // per edge: traced
  std::vector<int> CircleOf;        // per node: its circle in Out, or -1
  FatCurves Out;
};

// One path's fit, from sample From on: the longest run one curve fits, found by doubling and
// then bisection.
struct RunFit {
  const SkeletonPath& Path;
  const std::vector<std::uint8_t>& Covered;
  double Tolerance;
  bool FreeStart, FreeEnd;
  std::size_t Last;
  std::size_t From = 0;
  std::vector<Disc> Curve, Part;
  std::vector<std::uint8_t> PartCovered;

  bool Fits(std::size_t to) {
    const auto& seq = Path.Seq;
    Part.assign(seq.begin() + std::ptrdiff_t(From), seq.begin() + std::ptrdiff_t(to) + 1);
    PartCovered.assign(Covered.begin() + std::ptrdiff_t(From),
                       Covered.begin() + std::ptrdiff_t(to) + 1);
    const bool anyCovered =
        std::find(PartCovered.begin(), PartCovered.end(), 1) != PartCovered.end();
    return FitOneCurve(Part, Tolerance, Curve, From == 0 && FreeStart, to == Last && FreeEnd,
                       anyCovered ? &PartCovered : nullptr);
  }

  // The furthest sample one curve reaches from From; leaves that curve in Curve.
  std::size_t Longest() {
    std::size_t good = From + 1, bad = Last + 1;
    for (std::size_t probe = From + 2; good < Last;) {
      probe = std::min(probe, Last);
      if (Fits(probe)) {
        good = probe;
        probe = From + 2 * (probe - From);
      } else {
        bad = probe;
        break;
      }
    }
    while (bad - good > 1) {
      const std::size_t mid = (good + bad) / 2;
      if (Fits(mid))
        good = mid;
      else
        bad = mid;
    }
    Fits(good);
    return good;
  }
};

void PathFitter::FitPath(const SkeletonPath& path, const std::vector<std::uint8_t>& covered) {
  const std::size_t last = path.Seq.size() - 1;
  const auto& nodeAt = path.NodeAt;
  const bool closed = nodeAt[0] == nodeAt[last];
  RunFit run{path, covered, Tolerance,
             !closed && Adj.Degree[nodeAt[0]] == 1, !closed && Adj.Degree[nodeAt[last]] == 1,
             last, 0, {}, {}, {}};
  int fromCircle = run.FreeStart ? -1 : NodeCircle(nodeAt[0]);
  while (run.From < last) {
    const std::size_t good = run.Longest();
    const std::vector<Disc>& curve = run.Curve;
    if (fromCircle < 0) fromCircle = AddCircle(curve.front());
    int toCircle;
    if (good == last && run.FreeEnd)
      toCircle = AddCircle(curve.back());
    else
      toCircle = nodeAt[good] >= 0 ? NodeCircle(nodeAt[good]) : AddCircle(path.Seq[good]);
    std::vector<int> indexes{fromCircle};
    if (curve.size() == 3) indexes.push_back(AddCircle(curve[1]));
    indexes.push_back(toCircle);
    Out.Curves.push_back(std::move(indexes));
    run.From = good;
    fromCircle = toCircle;
  }
}

}  // namespace

FatCurves FitSkeleton(const SkeletonGraph& graph, double tolerance) {
  return PathFitter(graph, tolerance).Run();
}

}  // namespace engraving::frombitmap
