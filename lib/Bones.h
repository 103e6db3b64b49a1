// Bones: simple rigging. A chain (or tree) of bones carries the circles of an engraving, so that
// turning, stretching and thickening the bones bends the figure: bones in their rest places, a
// pose for each, the bones placed by a pose, circles bound to the bones near them with weights,
// and the circles of a pose.
//
// All of it is plain arithmetic in double on model units (y up, angles counter-clockwise), the
// same on every platform for the same input; nothing here is rounded to the file's floats
// until PoseCircles writes records.
#pragma once

#include <vector>

#include "lib/InpOutp.h"

namespace engraving {

struct BonePoint {
  double X = 0, Y = 0;
};

// A circle carried by bones: centre and radius.
struct BoneDisc {
  double X = 0, Y = 0, R = 0;
};

// A bone in its rest place: from its head (the joint it turns about) to its tail, which must
// differ from the head.
struct Bone {
  int Parent = -1;  // -1 for a root; else the index of a bone before this one
  BonePoint Head, Tail;
};

// How a pose changes one bone from its rest place.
struct BonePose {
  double Turn = 0;     // radians, counter-clockwise, added to the parent's turn
  double Stretch = 1;  // along the bone
  double Thick = 1;    // across the bone, and the radii of the circles it carries
};

struct PlacedBone {
  BonePoint Head, Tail;
  double Thick = 1;
};

// Places every bone: a root at its rest head moved by Shift, every other bone at the point of its
// parent where it rests (so it follows the parent's stretch), turned by its own and its
// ancestors' turns. Raises std::logic_error when the pose does not give every bone or a bone
// comes before its parent.
std::vector<PlacedBone> PlaceBones(const std::vector<Bone>& bones,
                                   const std::vector<BonePose>& pose, BonePoint shift = {});

// Where a point at rest carried by a bone goes when the bone is placed: its place along the bone
// scales with the stretch, its distance across the bone with the thickness.
BonePoint CarryPoint(const Bone& rest, const PlacedBone& placed, BonePoint p);

// A circle bound to a few bones with weights that sum to one.
struct Binding {
  BoneDisc Rest;
  std::vector<int> Bones;
  std::vector<double> Weights;
};

// The circle of a binding when the bones are placed: the weighted mean of where each bone
// carries it, the radius scaled by the weighted thickness.
BoneDisc PlacedDisc(const std::vector<Bone>& rest, const std::vector<PlacedBone>& placed,
                    const Binding& b);

// Binds a circle to the bones by how near it lies to each (one distance per bone): every bone
// within Softness (> 0) of the nearest shares the circle, its weight falling smoothly from the
// nearest's to zero at Softness further, so that joints bend smoothly.
Binding Bind(const BoneDisc& rest, const std::vector<double>& boneDistances, double softness);

// The distance from P to the bone's segment from head to tail.
double BoneDistance(const Bone& bone, BonePoint p);

// Binds each circle to its nearest bone, or to its nearest two when the second is within
// Softness of the first (blended as Bind blends them), by the distance of its centre to the
// bones' segments. Raises std::invalid_argument when there are no bones.
std::vector<Binding> BindToNearestBones(const std::vector<CircleRecord>& circles,
                                        const std::vector<Bone>& bones, double softness);

// The bound circles in a pose, rounded to the file's floats, in the order of the bindings: the
// pool of a posed figure, or the state of a key frame (see KeyFrames.h).
std::vector<CircleRecord> PoseCircles(const std::vector<Bone>& bones,
                                      const std::vector<Binding>& bindings,
                                      const std::vector<BonePose>& pose, BonePoint shift = {});

}  // namespace engraving
