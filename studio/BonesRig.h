// BonesRig: the bones drawn over the open figure, their pose and the circles bound to them — the
// studio's own state, kept while the document is open and never written to the .enr file (the
// file holds only what the posed circles become: key frames).
//
// The rig keeps no geometry of its own: placing the bones, binding circles and posing them are
// the library's (lib/Bones.h). A bone added while the rig is posed starts from the bones as they
// stand: the pose becomes the rest and the circles must be bound again.
#pragma once

#include <cstddef>
#include <vector>

#include "lib/Bones.h"
#include "lib/InpOutp.h"

namespace studio {

class BonesRig {
 public:
  // Circles within this share of the mean bone length of their nearest bone's distance share
  // it with the next bone, so that a joint bends smoothly rather than tearing the figure.
  static constexpr double SoftnessShare = 0.25;

  const std::vector<engraving::Bone>& Bones() const { return Bones_; }
  const std::vector<engraving::BonePose>& Pose() const { return Pose_; }
  // The bones in the current pose.
  std::vector<engraving::PlacedBone> Placed() const;
  bool Empty() const { return Bones_.empty(); }

  // Adds a bone from `head` to `tail` (which must differ) and returns its index. With `parent`
  // a bone of the rig, the new bone chains to it: its head is the parent's tail as it stands.
  int AddBone(engraving::BonePoint head, engraving::BonePoint tail, int parent = -1);
  // The bone whose tail, as it stands, lies within `reach` of `p` (the nearest), or -1.
  int TailAt(engraving::BonePoint p, double reach) const;
  // Turns `bone` about its head so that its tail points at `p`; its children follow.
  void TurnToward(int bone, engraving::BonePoint p);
  void Clear();

  // The distance over which two bones share a circle (BindToNearestBones' softness).
  double Softness() const;
  // Binds every circle to its nearest bone or two at their values now (the rest of the binding);
  // the bones' pose as it stands becomes their rest. Needs a bone.
  void Bind(const std::vector<engraving::CircleRecord>& circles);
  // Lets the circles go (the figure was changed as a whole: their rest is no longer theirs).
  void Unbind() { Bindings_.clear(); }
  // How many circles are bound: 0 when none is.
  std::size_t BoundCircles() const { return Bindings_.size(); }
  // The bound circles in the current pose, in pool order.
  std::vector<engraving::CircleRecord> PosedCircles() const;

 private:
  // Makes the bones' places in the current pose their rest, the pose the rest pose.
  void Settle();

  std::vector<engraving::Bone> Bones_;
  std::vector<engraving::BonePose> Pose_;
  std::vector<engraving::Binding> Bindings_;
};

}  // namespace studio
