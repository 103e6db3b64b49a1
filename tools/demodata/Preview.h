// Preview: a plain picture of an engraving's discs — the union of the discs swept along every
// fat curve, flat or in shaded layers, with the control marks if asked — for looking at the
// demonstration's data without the window.
#pragma once

#include <vector>

#include "canvas/Bitmap.h"
#include "lib/InpOutp.h"
#include "tools/demodata/Geometry.h"

namespace demodata {

struct View {
  int Width = 816, Height = 490;
  double Scale = 1.0;
  int Layers = 1;
  bool Marks = false;
  Vec Shift;  // added to every model point before scaling
};

// Paints the curves of `records` with the circles at `circles` onto `target`, model y up from
// the target's bottom edge.
void PaintPreview(canvas::Bitmap& target, const engraving::EngravingRecords& records,
                  const std::vector<Disc>& circles, const View& view);

}  // namespace demodata
