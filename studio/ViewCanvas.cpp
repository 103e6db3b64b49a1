/*
 * Picks the canvas for a bitmap by the caller's flag alone: AntialiasedCanvas when set, else
 * RasterCanvas.
 */
#include "studio/ViewCanvas.h"

#include "canvas/AntialiasedCanvas.h"
#include "canvas/RasterCanvas.h"

namespace studio {

bool AntialiasingAvailable() { return true; }

std::unique_ptr<canvas::Canvas> MakeViewCanvas(canvas::Bitmap& target, bool antialiased) {
  if (antialiased) return std::make_unique<canvas::AntialiasedCanvas>(target);
  return std::make_unique<canvas::RasterCanvas>(target);
}

}  // namespace studio
