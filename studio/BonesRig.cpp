/*
 * Keeps a rest position and a turn for each bone, and has the library place bones and circles from
 * the two. Changes to the skeleton or the binding first settle the pose into the rest, while
 * TurnToward changes only the pose, so Bones_ and Pose_ stay the same length.
 */
#include "studio/BonesRig.h"

#include <cmath>
#include <numbers>

namespace studio {

std::vector<engraving::PlacedBone> BonesRig::Placed() const {
  return engraving::PlaceBones(Bones_, Pose_);
}

// Placed is taken before the loop because it reads the bones being overwritten; with the turns
// zeroed afterwards, nothing moves on screen.
void BonesRig::Settle() {
  const std::vector<engraving::PlacedBone> placed = Placed();
  for (std::size_t i = 0; i < Bones_.size(); ++i) {
    Bones_[i].Head = placed[i].Head;
    Bones_[i].Tail = placed[i].Tail;
  }
  Pose_.assign(Bones_.size(), {});
}

int BonesRig::AddBone(engraving::BonePoint head, engraving::BonePoint tail, int parent) {
  Settle();
  // The bindings were made against the old rest, so they cannot outlive it.
  Bindings_.clear();
  if (parent >= 0 && std::size_t(parent) < Bones_.size())
    head = Bones_[std::size_t(parent)].Tail;
  else
    parent = -1;
  Bones_.push_back({parent, head, tail});
  Pose_.emplace_back();
  return int(Bones_.size()) - 1;
}

int BonesRig::TailAt(engraving::BonePoint p, double reach) const {
  const std::vector<engraving::PlacedBone> placed = Placed();
  int nearest = -1;
  double best = reach;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const double d = std::hypot(placed[i].Tail.X - p.X, placed[i].Tail.Y - p.Y);
    // A tail exactly at reach counts, and of two equally near the later bone wins.
    if (d <= best) best = d, nearest = int(i);
  }
  return nearest;
}

void BonesRig::TurnToward(int bone, engraving::BonePoint p) {
  if (bone < 0 || std::size_t(bone) >= Bones_.size()) return;
  const engraving::PlacedBone b = Placed()[std::size_t(bone)];
  // A point on the head gives no direction to turn to.
  if (p.X == b.Head.X && p.Y == b.Head.Y) return;
  const double now = std::atan2(b.Tail.Y - b.Head.Y, b.Tail.X - b.Head.X);
  double turn = std::atan2(p.Y - b.Head.Y, p.X - b.Head.X) - now;
  // The shorter way round, so that a pose dragged past the half turn keeps a small angle.
  turn = std::remainder(turn, 2 * std::numbers::pi);
  Pose_[std::size_t(bone)].Turn += turn;
}

void BonesRig::Clear() {
  Bones_.clear();
  Pose_.clear();
  Bindings_.clear();
}

double BonesRig::Softness() const {
  double length = 0;
  for (const engraving::Bone& b : Bones_)
    length += std::hypot(b.Tail.X - b.Head.X, b.Tail.Y - b.Head.Y);
  // Bones of length 10 and 30 average 20 and give 5; an empty rig gives 0 instead of dividing by
  // zero.
  return Bones_.empty() ? 0 : SoftnessShare * length / double(Bones_.size());
}

void BonesRig::Bind(const std::vector<engraving::CircleRecord>& circles) {
  Settle();
  Bindings_ = engraving::BindToNearestBones(circles, Bones_, Softness());
}

std::vector<engraving::CircleRecord> BonesRig::PosedCircles() const {
  if (Bindings_.empty()) return {};
  return engraving::PoseCircles(Bones_, Bindings_, Pose_);
}

}  // namespace studio
