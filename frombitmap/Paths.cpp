// Paths: a pruned skeleton cut into paths through its junctions, each fitted with as few
// fat curves as the tolerance allows (see FitSkeleton).
#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

#include "frombitmap/FatFit.h"
#include "frombitmap/Parallel.h"

namespace engraving::frombitmap {

using detail::Adjacency;

namespace {

// Paths continue through a junction along the branch that turns by less than this.
constexpr double MaxTurn = 40 * std::numbers::pi / 180;

// How far along a branch its direction at a junction is measured, in pixels.
constexpr double DirectionReach = 2.0;

// A path through the skeleton: its discs in order, and the node at each position (-1 between
// nodes).
struct SkeletonPath {
  std::vector<Disc> Seq;
  std::vector<int> NodeAt;
};

// A path as FitPath fits it: the samples each curve reaches, and the curves.
struct PathFit {
  std::vector<std::size_t> Reach;
  std::vector<std::vector<Disc>> Curves;
  std::vector<double> Errors;  // per curve, its distance from the samples
};

struct RunFit;

// Paths are fitted side by side in groups of at least this many samples: a group takes about
// a millisecond, far more than handing it to another thread costs.
constexpr std::size_t MinGroupSamples = 4000;

// Cutting a pruned skeleton into paths and fitting each. Edge ends are numbered 2e (at node A)
// and 2e+1 (at node B); Partner[end] continues the path, at the same node or, across a
// junction cluster, at another node of it.
class PathFitter {
 public:
  PathFitter(const SkeletonGraph& graph, double tolerance, RunDegree degree)
      : G(graph),
        Adj(graph),
        Tolerance(tolerance),
        Degree(degree),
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
          if (EndNode(end) == int(v) && Partner[end] < 0 && !Used[e]) Paths.push_back(Follow(end));
      }
    // What is left are cycles: each is cut once, at the node where its tracing starts.
    for (std::size_t e = 0; e < Edges; ++e)
      if (G.Edges[e].Alive && !Used[e]) Paths.push_back(Follow(int(2 * e)));
    FitPaths();
    for (std::size_t k = 0; k < Paths.size(); ++k) AddPath(Paths[k], Fits[k]);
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

  // Whether the path's first and last discs belong to it alone (it ends at a leaf), so that
  // the fit may move them.
  std::pair<bool, bool> FreeEnds(const SkeletonPath& path) const {
    const auto& nodeAt = path.NodeAt;
    const int first = nodeAt.front(), last = nodeAt.back();
    const bool closed = first == last;
    return {!closed && Adj.Degree[first] == 1, !closed && Adj.Degree[last] == 1};
  }

  // Greedy: from each start, the longest run that one curve fits; then balanced.
  PathFit FitPath(const SkeletonPath& path) const;
  // Shares out the room the greedy fit leaves in its curves FIRST to LAST.
  void Balance(RunFit& run, PathFit& fit, std::size_t first, std::size_t last) const;

  // Fits every path into Fits, in groups side by side when the job has threads to spare; the
  // fits do not depend on one another, so neither does the result on the grouping.
  void FitPaths() {
    Fits.assign(Paths.size(), {});
    std::size_t samples = 0;
    for (const SkeletonPath& p : Paths) samples += p.Seq.size();
    const unsigned threads = detail::ThreadsForJob();
    const std::size_t groupSamples =
        std::max(MinGroupSamples, samples / (4 * std::size_t(std::max(1u, threads))));
    // Group g fits paths starts[g] .. starts[g + 1] - 1.
    const std::vector<std::size_t> starts = detail::PieceStarts(
        Paths.size(), [&](std::size_t k) { return Paths[k].Seq.size(); }, groupSamples);
    detail::OrderedJobs jobs;
    jobs.Count = starts.size() - 1;
    jobs.Threads = threads;
    jobs.Run = [&](std::size_t g, std::stop_token) {
      for (std::size_t k = starts[g]; k < starts[g + 1]; ++k) Fits[k] = FitPath(Paths[k]);
    };
    jobs.Collect = [](std::size_t) { return true; };
    detail::RunOrdered(jobs);
  }

  // The curves of a fitted path and their circles, a node's circle shared with every path
  // through it.
  void AddPath(const SkeletonPath& path, const PathFit& fit);

  const SkeletonGraph& G;
  const Adjacency Adj;
  const double Tolerance;
  const RunDegree Degree;
  const std::size_t Edges, Nodes;
  std::vector<int> Partner;
  UnionFind Clusters;
  std::vector<std::uint8_t> Internal;         // per edge: joins two junctions of a cluster
  std::vector<std::vector<int>> ClusterEnds;  // per cluster root: the branch ends around it
  std::vector<std::uint8_t> Claimed;          // per edge: an internal edge a path runs along
  std::vector<std::uint8_t> Dropped;          // per edge: an internal edge left out
  std::vector<int> CameBy, Reached;           // the route search's state
  std::vector<std::uint8_t> Lends;            // per node: its disc may stand for nearby samples
  std::vector<std::uint8_t> Used;             // per edge: traced
  std::vector<int> CircleOf;                  // per node: its circle in Out, or -1
  std::vector<SkeletonPath> Paths;            // in the order they are traced
  std::vector<PathFit> Fits;                  // per path
  FatCurves Out;
};

// One path's fit, from sample From on: the longest run one curve fits, found by doubling and
// then bisection.
struct RunFit {
  const SkeletonPath& Path;
  const std::vector<std::uint8_t>& Covered;
  double Tolerance;
  RunDegree Degree;
  bool FreeStart, FreeEnd;
  std::size_t Last;
  std::size_t From = 0;
  std::vector<Disc> Curve, Part;
  std::vector<std::uint8_t> PartCovered;
  // The curve of the furthest run found to fit so far (from From to GoodTo), kept so that the
  // search need not fit it again at its end.
  std::vector<Disc> GoodCurve;
  std::size_t GoodTo = 0;
  double GoodError = 0;
  double CurveError = 0;  // Curve's distance from its samples
  // The running (x, y, r) distance of the samples from From, as far as a run has reached.
  std::vector<double> Along;

  void ExtendAlong(std::size_t to) {
    const auto& seq = Path.Seq;
    for (std::size_t i = From + Along.size(); i <= to; ++i) {
      const double dx = seq[i].X - seq[i - 1].X, dy = seq[i].Y - seq[i - 1].Y,
                   dr = seq[i].R - seq[i - 1].R;
      Along.push_back(Along.back() + std::sqrt(dx * dx + dy * dy + dr * dr));
    }
  }

  // Whether one curve fits the run from From to To, its error (or overshoot) in `strayed`;
  // `closest` takes the degree that strays least.
  bool Fits(std::size_t to, double& strayed, bool closest = false) {
    const auto& seq = Path.Seq;
    Part.assign(seq.begin() + std::ptrdiff_t(From), seq.begin() + std::ptrdiff_t(to) + 1);
    PartCovered.assign(Covered.begin() + std::ptrdiff_t(From),
                       Covered.begin() + std::ptrdiff_t(to) + 1);
    const bool anyCovered =
        std::find(PartCovered.begin(), PartCovered.end(), 1) != PartCovered.end();
    ExtendAlong(to);
    const bool fits = (closest ? FitClosestCurve : FitOneCurve)(
        Part, Tolerance, Curve, From == 0 && FreeStart, to == Last && FreeEnd,
        anyCovered ? &PartCovered : nullptr, &Along, &strayed);
    if (fits && to > GoodTo) {
      GoodCurve = Curve;
      GoodTo = to;
      GoodError = strayed;
    }
    return fits;
  }

  // The furthest sample one curve reaches from From; leaves that curve in Curve, its error in
  // CurveError.
  std::size_t Longest() {
    GoodTo = From;
    Along.assign(1, 0.0);
    std::size_t good = From + 1, bad = Last + 1;
    double strayed = 0;
    for (std::size_t probe = From + 2; good < Last;) {
      probe = std::min(probe, Last);
      if (Fits(probe, strayed)) {
        good = probe;
        probe = From + 2 * (probe - From);
      } else {
        bad = probe;
        break;
      }
    }
    while (bad - good > 1) {
      const std::size_t mid = (good + bad) / 2;
      if (Fits(mid, strayed))
        good = mid;
      else
        bad = mid;
    }
    // A quadratic found by the search is there because no line fits: it is the closest too.
    const bool settled =
        GoodTo == good && (Degree == RunDegree::LineFirst || GoodCurve.size() == 3);
    CurveError = 0;
    if (settled) {
      Curve = GoodCurve;
      CurveError = GoodError;
    } else {
      Fits(good, CurveError, Degree == RunDegree::Closest);
    }
    return good;
  }
};

// How a curve's error grows with its length, as a power, when a path's curves are balanced:
// linearly, as the staircase of a thresholded outline makes it, more than a smooth bend would.
constexpr double BalanceGrowth = 1.0;

// How much longer than it is the last curve of a stretch is taken to be able to grow, at most: a
// nearly straight last curve would otherwise seem to have room for any length.
constexpr double MaxLastRoom = 2.0;

// Below this share of the greedy fit's length, balancing is worth its fits.
constexpr double MinShrink = 0.97;

// A curve that strays by less than this share of the tolerance was stopped by something else
// than its error (a corner, an end whose radius changes too fast): its end stays.
constexpr double HardShare = 0.8;

// A balanced curve at a free end (a tip, whose extent is what shows there) strays by at most
// this share of the tolerance.
constexpr double TipShare = 0.7;

// In a stretch that ends at a tip, a moved split takes the sample within this many of its place
// that lies closest to the middle of its neighbours: a sample off their line shows as a bump where
// two curves meet, and a thin stroke's tip stretch shows it most.
constexpr std::size_t SplitChoice = 3;

PathFit PathFitter::FitPath(const SkeletonPath& path) const {
  const std::size_t last = path.Seq.size() - 1;
  const std::vector<std::uint8_t> covered = CoveredSamples(path);
  const auto [freeStart, freeEnd] = FreeEnds(path);
  RunFit run{path, covered, Tolerance, Degree, freeStart, freeEnd, last, 0,
             {},   {},      {},        {},     0,         0,       0,    {}};
  PathFit fit;
  while (run.From < last) {
    const std::size_t good = run.Longest();
    fit.Reach.push_back(good);
    fit.Curves.push_back(run.Curve);
    fit.Errors.push_back(run.CurveError);
    run.From = good;
  }
  // The circles written for the aliased renderer keep the greedy fit: painted at scale 1, the
  // balanced curves matched the picture less well. A balanced stretch ends where a curve was
  // stopped short of the tolerance, and at a skeleton node, whose circle other paths share.
  if (Degree == RunDegree::Closest) {
    std::size_t first = 0;
    for (std::size_t k = 0; k < fit.Curves.size(); ++k)
      if (k + 1 == fit.Curves.size() || !(fit.Errors[k] >= HardShare * Tolerance) ||
          path.NodeAt[fit.Reach[k]] >= 0) {
        if (k > first) Balance(run, fit, first, k);
        first = k + 1;
      }
  }
  return fit;
}

// How far sample I lies from the middle of its two neighbours.
double Kink(const std::vector<Disc>& seq, std::size_t i) {
  const Disc& a = seq[i - 1];
  const Disc& b = seq[i + 1];
  const Disc middle{(a.X + b.X) / 2, (a.Y + b.Y) / 2, (a.R + b.R) / 2};
  return CentreDistance(seq[i], middle) + std::abs(seq[i].R - middle.R);
}

// The sample nearest in line with its neighbours within SplitChoice of TARGET, strictly between
// FROM and END.
std::size_t SmoothestSplit(const std::vector<Disc>& seq, std::size_t target, std::size_t from,
                           std::size_t end) {
  std::size_t best = target;
  double kink = Kink(seq, target);
  for (std::size_t i = std::max(from + 1, target - std::min(target, SplitChoice));
       i <= target + SplitChoice && i < end; ++i)
    if (const double k = Kink(seq, i); k < kink) {
      kink = k;
      best = i;
    }
  return best;
}

// The greedy fit leaves every curve of a stretch but the last at the tolerance's edge, and the
// last with room to spare: the same number of curves with that room shared out strays less.
// Each curve from FIRST to LAST is shortened in proportion, so that all would stray alike if
// errors grew as a power of the length. The greedy curves stay if one of the balanced ones does
// not fit, if the worst strays no less, or if a tip's curve strays more than TipShare allows or
// ends further from the tip's sample.
void PathFitter::Balance(RunFit& run, PathFit& fit, std::size_t first, std::size_t last) const {
  const auto& seq = run.Path.Seq;
  const std::size_t start = first == 0 ? 0 : fit.Reach[first - 1], end = fit.Reach[last];
  const double lastLength = double(end - fit.Reach[last - 1]);
  const double lastError = fit.Errors[last];
  const double room = lastError > 0 ? std::clamp(std::pow(Tolerance / lastError, 1 / BalanceGrowth),
                                                 1.0, MaxLastRoom)
                                    : MaxLastRoom;
  const double capacity = double(fit.Reach[last - 1] - start) + lastLength * room;
  const double shrink = double(end - start) / capacity;
  if (!(shrink < MinShrink)) return;
  const bool tipAtStart = first == 0 && run.FreeStart, tipAtEnd = end == run.Last && run.FreeEnd;
  std::vector<std::size_t> reach;
  std::vector<std::vector<Disc>> curves;
  std::vector<double> errors;
  for (std::size_t k = first, from = start; k <= last; ++k) {
    if (k < last && from + 1 >= end) return;
    std::size_t to = end;
    if (k < last) {
      to = std::clamp(start + std::size_t(std::lround(shrink * double(fit.Reach[k] - start))),
                      from + 1, end - 1);
      if (tipAtStart || tipAtEnd) to = SmoothestSplit(seq, to, from, end);
    }
    run.From = from;
    run.GoodTo = from;
    run.Along.assign(1, 0.0);
    double error = 0;
    if (!run.Fits(to, error, Degree == RunDegree::Closest)) return;
    reach.push_back(to);
    curves.push_back(run.Curve);
    errors.push_back(error);
    from = to;
  }
  if (!(*std::max_element(errors.begin(), errors.end()) <
        *std::max_element(fit.Errors.begin() + std::ptrdiff_t(first),
                          fit.Errors.begin() + std::ptrdiff_t(last) + 1)))
    return;
  auto apart = [](const Disc& a, const Disc& b) {
    return CentreDistance(a, b) + std::abs(a.R - b.R);
  };
  if (tipAtStart &&
      (errors.front() > TipShare * Tolerance ||
       apart(curves.front().front(), seq.front()) > apart(fit.Curves[first].front(), seq.front())))
    return;
  if (tipAtEnd &&
      (errors.back() > TipShare * Tolerance ||
       apart(curves.back().back(), seq.back()) > apart(fit.Curves[last].back(), seq.back())))
    return;
  for (std::size_t k = first; k <= last; ++k) {
    fit.Reach[k] = reach[k - first];
    fit.Curves[k] = std::move(curves[k - first]);
    fit.Errors[k] = errors[k - first];
  }
}

void PathFitter::AddPath(const SkeletonPath& path, const PathFit& fit) {
  const std::size_t last = path.Seq.size() - 1;
  const auto& nodeAt = path.NodeAt;
  const auto [freeStart, freeEnd] = FreeEnds(path);
  int fromCircle = freeStart ? -1 : NodeCircle(nodeAt[0]);
  for (std::size_t k = 0; k < fit.Curves.size(); ++k) {
    const std::size_t good = fit.Reach[k];
    const std::vector<Disc>& curve = fit.Curves[k];
    if (fromCircle < 0) fromCircle = AddCircle(curve.front());
    int toCircle;
    if (good == last && freeEnd)
      toCircle = AddCircle(curve.back());
    else
      toCircle = nodeAt[good] >= 0 ? NodeCircle(nodeAt[good]) : AddCircle(path.Seq[good]);
    std::vector<int> indexes{fromCircle};
    if (curve.size() == 3) indexes.push_back(AddCircle(curve[1]));
    indexes.push_back(toCircle);
    Out.Curves.push_back(std::move(indexes));
    fromCircle = toCircle;
  }
}

}  // namespace

FatCurves FitSkeleton(const SkeletonGraph& graph, double tolerance, RunDegree degree) {
  return PathFitter(graph, tolerance, degree).Run();
}

}  // namespace engraving::frombitmap
