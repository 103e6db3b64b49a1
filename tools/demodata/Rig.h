// Rig: bones that carry the circles of an engraving, so that a film can bend a figure by
// turning, stretching and thickening its bones.
#pragma once

#include <vector>

#include "tools/demodata/Geometry.h"

namespace demodata {

// A bone in its rest place: from its head (the joint it turns about) to its tail.
struct Bone {
  int Parent = -1;  // -1 for the root
  Vec Head, Tail;
};

// How a pose changes one bone from its rest place.
struct BonePose {
  double Turn = 0;     // radians, counter-clockwise, added to the parent's turn
  double Stretch = 1;  // along the bone
  double Thick = 1;    // across the bone, and the radii of the circles it carries
};

struct PlacedBone {
  Vec Head, Tail;
  double Thick = 1;
};

// Places every bone: a root at its rest head moved by Shift, every other bone at the point of its
// parent where it rests (so it follows the parent's stretch), turned by its own and its
// ancestors' turns. Parents come before their children.
std::vector<PlacedBone> PlaceBones(const std::vector<Bone>& bones,
                                   const std::vector<BonePose>& pose, Vec shift = {});

// Where a point at rest carried by a bone goes when the bone is placed.
Vec CarryPoint(const Bone& rest, const PlacedBone& placed, Vec p);

// A circle bound to at most a few bones with weights that sum to one.
struct Binding {
  Disc Rest;
  std::vector<int> Bones;
  std::vector<double> Weights;
};

// The circle of a binding when the bones are placed: the weighted mean of where each bone
// carries it, the radius scaled by the weighted thickness.
Disc CarryDisc(const std::vector<Bone>& rest, const std::vector<PlacedBone>& placed,
               const Binding& b);

// Binds a circle to the bones by how near it lies to each: distances within Softness of the
// nearest share the circle, so that joints bend smoothly.
Binding Bind(const Disc& rest, const std::vector<double>& boneDistances, double softness);

}  // namespace demodata
