/*
 * Deforms a figure made of circles by moving a tree of bones. Binding happens once, at rest:
 * BindToNearestBones measures each circle's centre against every bone and lets Bind turn the
 * distances into bone indices and weights. Each pose then goes through PoseCircles, which places
 * all bones with PlaceBones and blends every circle with PlacedDisc. CarryPoint maps both child
 * joints and circle centres, so they follow a bone by the same rule. Bindings refer to bones by
 * index, so binding and posing must use the same bone list in the same order.
 */
#include "lib/Bones.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace engraving {

namespace {

BonePoint operator+(BonePoint a, BonePoint b) { return {a.X + b.X, a.Y + b.Y}; }
BonePoint operator-(BonePoint a, BonePoint b) { return {a.X - b.X, a.Y - b.Y}; }
BonePoint operator*(BonePoint a, double k) { return {a.X * k, a.Y * k}; }
BonePoint operator/(BonePoint a, double k) { return {a.X / k, a.Y / k}; }

double Dot(BonePoint a, BonePoint b) { return a.X * b.X + a.Y * b.Y; }
double Cross(BonePoint a, BonePoint b) { return a.X * b.Y - a.Y * b.X; }
double Length(BonePoint a) { return std::hypot(a.X, a.Y); }
double Angle(BonePoint v) { return std::atan2(v.Y, v.X); }
BonePoint Normalized(BonePoint a) {
  const double n = Length(a);
  // A bone stretched to zero length has no direction; the fixed one keeps CarryPoint from dividing
  // by zero.
  return n > 0 ? a / n : BonePoint{1, 0};
}
// The vector turned a quarter turn counter-clockwise.
BonePoint Perp(BonePoint a) { return {-a.Y, a.X}; }
BonePoint Polar(double angle, double length) {
  return {std::cos(angle) * length, std::sin(angle) * length};
}
double SmoothStep(double t) {
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  // The slope is zero at both ends, so weights fade in and out without a kink.
  return t * t * (3 - 2 * t);
}

}  // namespace

BonePoint CarryPoint(const Bone& rest, const PlacedBone& placed, BonePoint p) {
  const BonePoint axis = rest.Tail - rest.Head;
  const double length = Length(axis);
  const BonePoint dir = axis / length;
  // A fraction of the rest length, below 0 or above 1 for points beyond the ends, while across is
  // a signed distance, positive on the Perp side. For a bone (0,0)-(10,0), the point (5,2) gives
  // 0.5 and 2; placed at (0,0)-(0,20) with Thick 3 it lands at (-6,10).
  const double along = Dot(p - rest.Head, dir) / length;
  const double across = Cross(dir, p - rest.Head);
  const BonePoint placedAxis = placed.Tail - placed.Head;
  return placed.Head + placedAxis * along + Perp(Normalized(placedAxis)) * (across * placed.Thick);
}

std::vector<PlacedBone> PlaceBones(const std::vector<Bone>& bones,
                                   const std::vector<BonePose>& pose, BonePoint shift) {
  if (pose.size() != bones.size()) throw std::logic_error("a pose must give every bone");
  std::vector<PlacedBone> placed(bones.size());
  std::vector<double> turn(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const Bone& b = bones[i];
    const int parent = b.Parent;
    BonePoint head = b.Head + shift;
    turn[i] = pose[i].Turn;
    if (parent >= 0) {
      if (std::size_t(parent) >= i) throw std::logic_error("a bone must come after its parent");
      // The rest head goes in without the shift, which the placed parent already contains; adding
      // it here would apply it twice.
      head = CarryPoint(bones[std::size_t(parent)], placed[std::size_t(parent)], b.Head);
      // The parent's entry already sums its ancestors' turns, since parents come first. Stretch
      // and Thick are not accumulated this way.
      turn[i] += turn[std::size_t(parent)];
    }
    const BonePoint axis = b.Tail - b.Head;
    placed[i] = {head, head + Polar(Angle(axis) + turn[i], Length(axis) * pose[i].Stretch),
                 pose[i].Thick};
  }
  return placed;
}

BoneDisc PlacedDisc(const std::vector<Bone>& rest, const std::vector<PlacedBone>& placed,
                    const Binding& b) {
  BonePoint centre;
  double radius = 0;
  for (std::size_t k = 0; k < b.Bones.size(); ++k) {
    const std::size_t i = std::size_t(b.Bones[k]);
    centre = centre + CarryPoint(rest[i], placed[i], {b.Rest.X, b.Rest.Y}) * b.Weights[k];
    radius += b.Rest.R * placed[i].Thick * b.Weights[k];
  }
  return {centre.X, centre.Y, radius};
}

Binding Bind(const BoneDisc& rest, const std::vector<double>& boneDistances, double softness) {
  Binding b{rest, {}, {}};
  // The list must not be empty, as the minimum is dereferenced.
  const double nearest = *std::min_element(boneDistances.begin(), boneDistances.end());
  double total = 0;
  for (std::size_t i = 0; i < boneDistances.size(); ++i) {
    const double excess = boneDistances[i] - nearest;
    if (excess >= softness) continue;
    // The nearest bone has excess 0 and weight 1, so total is at least 1 when it divides below.
    // Distances 3 and 4 with softness 2 give 1 and 0.5, normalized to 2/3 and 1/3.
    const double w = 1 - SmoothStep(excess / softness);
    b.Bones.push_back(int(i));
    b.Weights.push_back(w);
    total += w;
  }
  for (double& w : b.Weights) w /= total;
  return b;
}

double BoneDistance(const Bone& bone, BonePoint p) {
  const BonePoint axis = bone.Tail - bone.Head;
  const double length2 = Dot(axis, axis);
  double t = length2 > 0 ? Dot(p - bone.Head, axis) / length2 : 0;
  // Clamping makes points beyond an end measure to that end; a zero-length bone counts as a point.
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return Length(p - (bone.Head + axis * t));
}

std::vector<Binding> BindToNearestBones(const std::vector<CircleRecord>& circles,
                                        const std::vector<Bone>& bones, double softness) {
  if (bones.empty()) throw std::invalid_argument("binding circles needs at least one bone");
  constexpr double Far = std::numeric_limits<double>::infinity();  // never within Softness
  std::vector<Binding> bindings;
  bindings.reserve(circles.size());
  for (const CircleRecord& c : circles) {
    std::vector<double> distance(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) distance[i] = BoneDistance(bones[i], {c.X, c.Y});
    // Only the nearest two may share the circle; the first of equal distances wins.
    std::vector<std::size_t> order(bones.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return distance[x] < distance[y]; });
    const BoneDisc rest{c.X, c.Y, c.R};
    // Also catches NaN, and keeps Bind from dividing by a zero softness.
    if (!(softness > 0)) {
      bindings.push_back({rest, {int(order[0])}, {1.0}});
      continue;
    }
    // Overwriting the distances instead of removing them keeps positions equal to bone indices,
    // which Bind records.
    for (std::size_t k = 2; k < order.size(); ++k) distance[order[k]] = Far;
    bindings.push_back(Bind(rest, distance, softness));
  }
  return bindings;
}

std::vector<CircleRecord> PoseCircles(const std::vector<Bone>& bones,
                                      const std::vector<Binding>& bindings,
                                      const std::vector<BonePose>& pose, BonePoint shift) {
  const std::vector<PlacedBone> placed = PlaceBones(bones, pose, shift);
  std::vector<CircleRecord> circles;
  circles.reserve(bindings.size());
  for (const Binding& b : bindings) {
    const BoneDisc d = PlacedDisc(bones, placed, b);
    circles.push_back({float(d.X), float(d.Y), float(d.R)});
  }
  return circles;
}

}  // namespace engraving
