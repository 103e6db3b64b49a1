// Rig: the demonstration data's names for the library's bones (lib/Bones.h), with the disc and
// point types of the data's geometry, so that a figure is rigged by the same code as the studio
// rigs one.
#pragma once

#include <vector>

#include "lib/Bones.h"
#include "tools/demodata/Geometry.h"

namespace demodata {

using engraving::Binding;
using engraving::Bone;
using engraving::BonePose;
using engraving::CarryPoint;
using engraving::PlaceBones;
using engraving::PlacedBone;

// The circle of a binding when the bones are placed.
inline Disc CarryDisc(const std::vector<Bone>& rest, const std::vector<PlacedBone>& placed,
                      const Binding& b) {
  const engraving::BoneDisc d = engraving::PlacedDisc(rest, placed, b);
  return Disc(d.X, d.Y, d.R);
}

// Binds a circle to the bones by how near it lies to each.
inline Binding Bind(const Disc& rest, const std::vector<double>& boneDistances, double softness) {
  return engraving::Bind({rest.X, rest.Y, rest.R}, boneDistances, softness);
}

}  // namespace demodata
