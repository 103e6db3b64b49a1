// ViewCanvas: the one place that picks the canvas the studio paints its pictures on.
#pragma once

#include <memory>

#include "canvas/Bitmap.h"
#include "canvas/Canvas.h"

namespace studio {

// Whether smooth (anti-aliased) edges can be had; until the anti-aliased canvas is in the
// canvas library every picture is aliased and the view's switch is shown disabled.
bool AntialiasingAvailable();
// A canvas drawing onto `target`, anti-aliased when asked and available.
std::unique_ptr<canvas::Canvas> MakeViewCanvas(canvas::Bitmap& target, bool antialiased);

}  // namespace studio
