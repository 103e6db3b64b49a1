// ViewCanvas: the one place that picks the canvas the studio paints its pictures on.
#pragma once

#include <memory>

#include "canvas/Bitmap.h"
#include "canvas/Canvas.h"

namespace studio {

// Whether smooth (anti-aliased) edges can be had; when not, every picture is aliased and the
// view's switch is shown disabled.
bool AntialiasingAvailable();
// A canvas drawing onto `target`, anti-aliased when asked and available.
std::unique_ptr<canvas::Canvas> MakeViewCanvas(canvas::Bitmap& target, bool antialiased);

}  // namespace studio
