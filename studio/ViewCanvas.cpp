#include "studio/ViewCanvas.h"

#include "canvas/RasterCanvas.h"

namespace studio {

bool AntialiasingAvailable() { return false; }

std::unique_ptr<canvas::Canvas> MakeViewCanvas(canvas::Bitmap& target, bool /*antialiased*/) {
  return std::make_unique<canvas::RasterCanvas>(target);
}

}  // namespace studio
