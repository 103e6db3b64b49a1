// Outline: the figure of a binary picture as connected shapes, each bounded by rings of pixel
// edges (an outer ring and its holes).
//
// Figure pixels are 8-connected and background pixels 4-connected: where two figure pixels touch
// only at a corner, they belong to one shape, and its outline passes that corner twice (a pinch).
//
// Internal to the converter library (its public header is FromBitmap.h); its tests use it too.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "frombitmap/Geometry.h"

namespace engraving::frombitmap {

// A binary picture, rows top-down: 1 for figure, 0 for background.
struct BitMask {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Bits;

  BitMask() = default;
  BitMask(int width, int height)
      : Width(width), Height(height), Bits(std::size_t(width) * height) {}

  // Outside the picture is background.
  bool operator()(int x, int y) const {
    return x >= 0 && y >= 0 && x < Width && y < Height && Bits[std::size_t(y) * Width + x] != 0;
  }
  std::uint8_t& At(int x, int y) { return Bits[std::size_t(y) * Width + x]; }
};

// A picture's grey levels, which place its outline between pixel edges: per pixel (rows
// top-down) its luminance over white, 0 to 255. Figure pixels are those below Threshold; the
// outline runs where the levels, interpolated linearly between pixel centres, cross
// Threshold - 1/2 (halfway between the last figure level and the first background one).
// Outside the picture is white.
struct GreyLevels {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Level;
  int Threshold = 128;

  int operator()(int x, int y) const {
    return x >= 0 && y >= 0 && x < Width && y < Height ? Level[std::size_t(y) * Width + x] : 255;
  }
};

// A closed path along pixel edges: successive points (and the last and the first) are one unit
// apart. Points are pixel corners in model coordinates (x right, y up), the figure on the left
// of the direction of travel: outer rings run counter-clockwise, holes clockwise.
struct Ring {
  std::vector<IPoint> Points;
  // The indexes of the points where two figure pixels meet diagonally.
  std::vector<std::uint32_t> Pinches;
};

struct Shape {
  Ring Outer;
  std::vector<Ring> Holes;
  std::int64_t Pixels = 0;  // figure pixels in the shape
};

// The shapes of `mask`. `offsetX`, `offsetY` place the mask's top-left pixel in a larger picture of
// `pictureHeight` rows; model coordinates are x = column, y = `pictureHeight` - row.
// `rowDone`, if given, is called with the number of rows traced so far after each row (it may
// throw to stop the tracing).
std::vector<Shape> TraceShapes(const BitMask& mask, int offsetX, int offsetY, int pictureHeight,
                               const std::function<void(int)>& rowDone = {});

// Removes figure pieces of at most `maxPixels` pixels and fills holes as small.
void RemoveSpeckles(BitMask& mask, std::int64_t maxPixels);

namespace detail {

// The 8-connected pieces of the mask's figure (nonzero) pixels, numbered as LabelRegions numbers
// them, found run by run along the rows rather than pixel by pixel.
RegionLabels LabelFigure(const BitMask& mask);

}  // namespace detail

}  // namespace engraving::frombitmap
