// Silhouette: pictures drawn as regions bounded by distance functions — unions of fat strokes
// softly blended — and painted into bitmaps, for the pictures that the converter later reads.
#pragma once

#include <vector>

#include "canvas/Bitmap.h"
#include "tools/demodata/Geometry.h"
#include "tools/demodata/Sketch.h"

namespace demodata {

// The union of the discs swept along a degree-2 curve over three control discs (two equal
// ends and a middle make a straight stroke).
struct Stroke {
  Disc A, M, B;
  int Group = 0;  // what the stroke belongs to: a bone, a body part or a colour region
};

// Signed distance from p to a stroke's region: negative inside.
double StrokeDistance(const Stroke& s, Vec p);

// A region made of strokes whose union is rounded where they meet (within Blend units).
struct Region {
  std::vector<Stroke> Strokes;
  double Blend = 0;
  Color Colour = 0;
  int ClipTo = -1;  // index of an earlier region that this one is clipped to, or -1

  double Distance(Vec p) const;
  // The stroke nearest to p (the most deeply inside).
  const Stroke& Nearest(Vec p) const;
};

// Regions painted in order over white, each in its colour; a pixel belongs to a region when
// its centre lies inside. Model y points up from the bitmap's bottom edge.
canvas::Bitmap PaintRegions(const std::vector<Region>& regions, int width, int height);

}  // namespace demodata
