// Skeleton pruning on small hand-built graphs.
#include <gtest/gtest.h>

#include "frombitmap/FatFit.h"

namespace engraving::testing {
namespace {

using namespace frombitmap;

// A straight edge from node A to node B, sampled in eight steps.
SkeletonGraph::Edge Straight(const SkeletonGraph& g, int a, int b) {
  SkeletonGraph::Edge e;
  e.A = a;
  e.B = b;
  const Disc p = g.Nodes[a], q = g.Nodes[b];
  for (int k = 0; k <= 8; ++k) {
    const double t = k / 8.0;
    e.Samples.push_back({p.X + t * (q.X - p.X), p.Y + t * (q.Y - p.Y), p.R + t * (q.R - p.R)});
  }
  return e;
}

// A wide end (node 0) forked into two short stubs, and a long branch away from it. Pruning
// shortens both stubs (two new nodes), then merges them into one stub (a third).
SkeletonGraph ForkedEnd(std::size_t nodeCapacity) {
  SkeletonGraph g;
  g.Nodes.reserve(nodeCapacity);
  g.AddNode({0, 0, 5});
  g.AddNode({2, 2, 3});
  g.AddNode({2, -2, 3});
  g.AddNode({-30, 0, 5});
  for (const int tip : {1, 2, 3}) g.Edges.push_back(Straight(g, 0, tip));
  return g;
}

// Merging the stubs used a reference to the fork's node disc after adding the merged tip,
// which moves the nodes when they fill their storage: the merged stub then started from freed
// memory. The result must not depend on where the nodes are stored.
TEST(FromBitmapPruning, MergingAForkedEndDoesNotReadTheNodeAfterTheNodesMove) {
  SkeletonGraph roomy = ForkedEnd(64);
  PruneSkeleton(roomy, 0.75);
  ASSERT_EQ(roomy.Nodes.size(), 7u);  // the merge took place
  const SkeletonGraph::Edge& merged = roomy.Edges.back();
  ASSERT_EQ(merged.A, 0);
  for (std::size_t capacity = 4; capacity <= 8; ++capacity) {
    SCOPED_TRACE(capacity);
    SkeletonGraph g = ForkedEnd(capacity);
    PruneSkeleton(g, 0.75);
    ASSERT_EQ(g.Edges.size(), roomy.Edges.size());
    const auto& samples = g.Edges.back().Samples;
    ASSERT_EQ(samples.size(), merged.Samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      EXPECT_EQ(samples[i].X, merged.Samples[i].X);
      EXPECT_EQ(samples[i].Y, merged.Samples[i].Y);
      EXPECT_EQ(samples[i].R, merged.Samples[i].R);
    }
  }
}

}  // namespace
}  // namespace engraving::testing
