/*
 * Carries discs along with a skeleton of bones. Bind gives a disc its weights from its distances
 * to the bones, PlaceBones turns a pose into placed bones, and CarryDisc blends where each bound
 * bone takes the disc. CarryPoint does the carrying for both discs and the heads of child bones.
 */
#include "tools/demodata/Rig.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace demodata {

namespace {

double Angle(Vec v) { return std::atan2(v.Y, v.X); }

}  // namespace

// The position along the bone is a fraction of its length, so it stretches with the bone, while
// the offset across scales only with Thick. For a bone from (0, 0) to (10, 0) placed from (0, 0)
// to (0, 20) with Thick 1, the point (5, 2) goes to (-2, 10). The rest bone must not have zero
// length.
Vec CarryPoint(const Bone& rest, const PlacedBone& placed, Vec p) {
  const Vec axis = rest.Tail - rest.Head;
  const double length = Length(axis);
  const Vec dir = axis / length;
  const double along = Dot(p - rest.Head, dir) / length;
  const double across = Cross(dir, p - rest.Head);
  const Vec placedAxis = placed.Tail - placed.Head;
  return placed.Head + placedAxis * along + Perp(Normalized(placedAxis)) * (across * placed.Thick);
}

std::vector<PlacedBone> PlaceBones(const std::vector<Bone>& bones,
                                   const std::vector<BonePose>& pose, Vec shift) {
  if (pose.size() != bones.size()) throw std::logic_error("a pose must give every bone");
  std::vector<PlacedBone> placed(bones.size());
  std::vector<double> turn(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const Bone& b = bones[i];
    const int parent = b.Parent;
    Vec head = b.Head + shift;
    turn[i] = pose[i].Turn;
    if (parent >= 0) {
      if (std::size_t(parent) >= i) throw std::logic_error("a bone must come after its parent");
      // Only root bones add the shift themselves; a child receives it through its parent's placed
      // head. Turns add up down the chain, but Stretch and Thick are not inherited.
      head = CarryPoint(bones[std::size_t(parent)], placed[std::size_t(parent)], b.Head);
      turn[i] += turn[std::size_t(parent)];
    }
    const Vec axis = b.Tail - b.Head;
    placed[i] = {head, head + Polar(Angle(axis) + turn[i], Length(axis) * pose[i].Stretch),
                 pose[i].Thick};
  }
  return placed;
}

Disc CarryDisc(const std::vector<Bone>& rest, const std::vector<PlacedBone>& placed,
               const Binding& b) {
  Vec centre;
  double radius = 0;
  for (std::size_t k = 0; k < b.Bones.size(); ++k) {
    const std::size_t i = std::size_t(b.Bones[k]);
    centre += CarryPoint(rest[i], placed[i], b.Rest.Centre()) * b.Weights[k];
    radius += b.Rest.R * placed[i].Thick * b.Weights[k];
  }
  return Disc(centre, radius);
}

// Distances 3, 5 and 9 with softness 4 give weights 1 and 0.5 and leave out the third bone;
// divided by their total they become 2/3 and 1/3. Softness must be positive, or even the nearest
// bone is skipped, and there must be at least one distance.
Binding Bind(const Disc& rest, const std::vector<double>& boneDistances, double softness) {
  Binding b{rest, {}, {}};
  const double nearest = *std::min_element(boneDistances.begin(), boneDistances.end());
  double total = 0;
  for (std::size_t i = 0; i < boneDistances.size(); ++i) {
    const double excess = boneDistances[i] - nearest;
    if (excess >= softness) continue;
    // Weight falls smoothly from 1 at the nearest bone to 0 at Softness further.
    const double w = 1 - SmoothStep(excess / softness);
    b.Bones.push_back(int(i));
    b.Weights.push_back(w);
    total += w;
  }
  for (double& w : b.Weights) w /= total;
  return b;
}

}  // namespace demodata
