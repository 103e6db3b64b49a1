// Skeleton: the medial axis of a polygonal shape, from the Voronoi diagram of its edges, as a
// graph whose every point carries the radius of the largest disc inside the shape there.
//
// Internal to the converter library (its public header is FromBitmap.h); its tests use it too.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "frombitmap/Polygon.h"

namespace engraving::frombitmap {

struct SkeletonGraph {
  struct Edge {
    int A = -1, B = -1;         // node indexes
    std::vector<Disc> Samples;  // from node A to node B, both included, about half a pixel apart
    bool Alive = true;
  };
  std::vector<Disc> Nodes;
  std::vector<Edge> Edges;
  // Per node, once pruned: whether the discs of removed branches rely on this node's disc.
  std::vector<std::uint8_t> HoldsPruned;

  int AddNode(const Disc& d) {
    Nodes.push_back(d);
    return int(Nodes.size()) - 1;
  }
};

// Builds the skeleton of a shape given as valid integer rings (outer ring first, see
// IsSimpleSet): the primary Voronoi edges that lie inside the shape. Between two edges of the
// polygon the skeleton is straight with a linear radius; between a concave vertex and an edge it
// is a parabola whose radius is exactly a quadratic Bezier over the same parameter; between two
// concave vertices it is straight with the radius sampled exactly.
//
// The diagram is checked (every vertex equidistant from its sites, every edge classified alike
// from both sides, the inside graph connected with one cycle per hole); when the check fails the
// rings are rotated by a small angle and the diagram built again, a few times at most. Returns
// false when no attempt passed; `attempts` receives the number of diagrams built. `poll`, if
// given, is called before each attempt (it may throw to stop).
bool BuildSkeleton(const std::vector<IRing>& rings, SkeletonGraph& out, int* attempts = nullptr,
                   const std::function<void()>& poll = {});

namespace detail {

// The vertices of the Voronoi diagram of the rings' edges, in integer units and the builder's
// order, as BuildSkeleton makes it, or (`reference`) with the builder's own circle events only.
std::vector<Point> VoronoiVertices(const std::vector<IRing>& rings, bool reference);

// The live edges at each node of a skeleton graph, kept up to date by whoever edits it.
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

// Whether edge E is alive and ends at Node.
inline bool Attached(const SkeletonGraph& g, int e, int node) {
  const auto& edge = g.Edges[e];
  return edge.Alive && (edge.A == node || edge.B == node);
}

}  // namespace detail

}  // namespace engraving::frombitmap
