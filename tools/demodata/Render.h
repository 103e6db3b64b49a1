// Render: paints engraving records with the demonstration's own renderer, as a slide paints
// them, onto a bitmap.
#pragma once

#include <vector>

#include "canvas/Bitmap.h"
#include "lib/InpOutp.h"
#include "tools/demodata/Geometry.h"

namespace demodata {

struct View {
  int Width = 816, Height = 490;
  double Scale = 1.0;
  int Layers = 1;  // gradient layers
  bool Marks = false;
  Vec Shift;  // added to every circle before painting
};

// Paints the curves of `records` with the circles at `circles` onto `target` (whose height is
// the view height): the fill passes, then the control skeleton when Marks is set.
void PaintRecords(canvas::Bitmap& target, const engraving::EngravingRecords& records,
                  const std::vector<Disc>& circles, const View& view);

}  // namespace demodata
