// PaintOptions: what the studio draws besides the figure, and how.
#pragma once

#include <cstdint>

#include "canvas/Canvas.h"

namespace studio {

// The defaults are the plain picture `engrave render` paints: flat colour on white, no marks.
struct PaintOptions {
  std::int32_t Layers = 1;  // shading layers, 1 for flat colour
  bool ControlDiscs = false;
  bool ControlPolygons = false;
  bool Outline = false;
  bool Axis = false;
  canvas::Color Background = 0xFFFFFF;
  bool Grid = false;        // lines at round model coordinates behind the figure
  bool OnionSkin = false;   // the neighbouring key frames, faint, behind the current frame
  bool Antialiased = true;  // smooth edges where the canvas allows them
  friend bool operator==(const PaintOptions&, const PaintOptions&) = default;
};

}  // namespace studio
