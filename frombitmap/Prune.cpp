// Pruning: leaf branches of a skeleton removed while the union of discs stays close to the
// shape (see PruneSkeleton).
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>

#include "frombitmap/FatFit.h"

namespace engraving::frombitmap {

using detail::Adjacency;
using detail::Attached;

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

// Raises Worst to the largest overhang of discs [From, To) beyond disc D, scanning in order;
// WorstAt becomes the first disc that raised it.
void WorstOverhang(const std::vector<Disc>& discs, std::size_t from, std::size_t to, const Disc& d,
                   double& worst, std::size_t& worstAt) {
  for (std::size_t i = from; i < to; ++i) {
    const double o = Overhang(discs[i], d);
    if (o > worst) {
      worst = o;
      worstAt = i;
    }
  }
}

// The removed discs of a cut search in blocks, and the blocks in groups, each with a bound on
// the overhang of its discs beyond the chain disc it was last measured at. Since
// Overhang(a, c) <= Overhang(a, b) + Overhang(b, c), a block or group whose bound at the new
// chain disc stays below the worst so far, or below the floor (the tolerance, which only a
// rejected cut needs measured), cannot matter and is skipped: the result is that of measuring
// every disc whenever the worst overhang is above the floor.
class OverhangBounds {
 public:
  explicit OverhangBounds(double floor) : Floor(floor) {}

  // Forgets every bound, for the search of another chain (keeping the storage).
  void Reset() {
    Blocks_.clear();
    Groups_.clear();
  }

  void Worst(const std::vector<Disc>& removed, const std::vector<Disc>& seq, std::size_t c,
             double& worst, std::size_t& worstAt) {
    const std::size_t n = removed.size(), blocks = (n + BlockSize - 1) / BlockSize;
    const std::size_t groups = (blocks + GroupSize - 1) / GroupSize;
    if (Blocks_.size() < blocks) Blocks_.resize(blocks);
    if (Groups_.size() < groups) Groups_.resize(groups);
    for (std::size_t g = 0; g < groups; ++g) {
      const std::size_t firstBlock = g * GroupSize;
      const std::size_t count =
          std::min(n, (firstBlock + GroupSize) * BlockSize) - firstBlock * BlockSize;
      if (Skips(Groups_[g], count, seq, c, std::max(worst, Floor))) continue;
      double bound = -std::numeric_limits<double>::max();
      for (std::size_t b = firstBlock; b < std::min(blocks, firstBlock + GroupSize); ++b) {
        const std::size_t from = b * BlockSize, to = std::min(n, from + BlockSize);
        Bound& block = Blocks_[b];
        if (Skips(block, to - from, seq, c, std::max(worst, Floor))) {
          bound = std::max(bound, block.At(seq, c));
          continue;
        }
        double largest = -std::numeric_limits<double>::max();
        std::size_t unused = 0;
        WorstOverhang(removed, from, to, seq[c], largest, unused);
        block = {largest, c, to - from};
        bound = std::max(bound, largest);
        if (largest > worst) WorstOverhang(removed, from, to, seq[c], worst, worstAt);
      }
      Groups_[g] = {bound, c, count};
    }
  }

 private:
  // Small enough that a block's discs lie close together along the chain, and a group's.
  static constexpr std::size_t BlockSize = 8, GroupSize = 8;
  // Far above the rounding of overhangs of pixel-sized discs, far below anything measured.
  static constexpr double RoundingMargin = 1e-9;
  struct Bound {
    double Largest = 0;
    std::size_t MeasuredAt = 0;  // chain position
    std::size_t Count = 0;       // discs bounded; one that grew is measured again

    // The bound carried to chain position C.
    double At(const std::vector<Disc>& seq, std::size_t c) const {
      return Largest + Overhang(seq[MeasuredAt], seq[c]) + RoundingMargin;
    }
  };
  static bool Skips(const Bound& bound, std::size_t count, const std::vector<Disc>& seq,
                    std::size_t c, double worst) {
    return bound.Count == count && bound.At(seq, c) <= worst;
  }
  const double Floor;
  std::vector<Bound> Blocks_, Groups_;
};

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
  Pruner(SkeletonGraph& graph, double tolerance, bool exhaustive)
      : G(graph),
        Adj(graph),
        Tolerance(tolerance),
        Exhaustive(exhaustive),
        Hanging(graph.Nodes.size()),
        Done(graph.Nodes.size(), 0),
        Bounds(tolerance) {}

  void Run() {
    for (std::size_t v = 0; v < G.Nodes.size(); ++v)
      if (Adj.Degree[v] == 1) Leaves.push_back(int(v));
    while (!Leaves.empty()) {
      const int leaf = Leaves.front();
      Leaves.pop_front();
      if (Done[leaf] || Adj.Degree[leaf] != 1) continue;
      Done[leaf] = 1;
      Walk(leaf, Walked);
      if (Walked.Steps.empty() || Walked.End == leaf) continue;
      const std::size_t cut = FurthestCut(Walked, leaf, Removed);
      if (cut > 0) Cut(Walked, cut, Removed);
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

  // Walks from the leaf through nodes of degree 2, into Chain (its storage reused).
  void Walk(int leaf, Chain& chain) const {
    chain.Steps.clear();
    chain.Seq.clear();
    chain.NodeAt.clear();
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
  }

  // The furthest cut whose disc every removed disc overhangs by at most the tolerance, or 0;
  // Removed receives the discs removed up to it. The overhang is not monotone along the chain
  // (discs grow towards the middle of a shape), so the whole chain is searched; since radii
  // change no faster than centres move, an overhang E at one place is above E - 2s at arc
  // length s further on, which lets the search skip.
  std::size_t FurthestCut(const Chain& chain, int leaf, std::vector<Disc>& removed) {
    const auto& seq = chain.Seq;
    const auto& nodeAt = chain.NodeAt;
    const std::size_t m = seq.size() - 1;
    const bool wholeGraph = Adj.Degree[chain.End] == 1;
    std::vector<double>& along = Along;
    along.assign(m + 1, 0);
    for (std::size_t c = 1; c <= m; ++c)
      along[c] = along[c - 1] + CentreDistance(seq[c], seq[c - 1]);
    removed = Hanging[leaf];
    std::vector<std::size_t>& removedAt = RemovedAt;
    removedAt.assign(m + 1, removed.size());
    std::size_t cut = 0, added = 0, worstAt = removed.size();
    OverhangBounds& bounds = Bounds;
    bounds.Reset();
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
      if (worst <= Tolerance) {
        if (Exhaustive)
          WorstOverhang(removed, 0, removed.size(), seq[c], worst, worstAt);
        else
          bounds.Worst(removed, seq, c, worst, worstAt);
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
  const bool Exhaustive;  // every removed disc measured at every cut: the reference
  std::vector<std::vector<Disc>> Hanging;  // per node
  std::vector<std::uint8_t> Done;          // per node: pruned from already
  std::deque<int> Leaves;
  // Storage for one leaf's walk and cut search, reused from leaf to leaf.
  Chain Walked;
  std::vector<Disc> Removed;
  std::vector<double> Along;
  std::vector<std::size_t> RemovedAt;
  OverhangBounds Bounds;
};

}  // namespace

void PruneSkeleton(SkeletonGraph& graph, double tolerance) {
  Pruner(graph, tolerance, false).Run();
}

namespace detail {

void PruneSkeletonReference(SkeletonGraph& graph, double tolerance) {
  Pruner(graph, tolerance, true).Run();
}

}  // namespace detail

}  // namespace engraving::frombitmap
