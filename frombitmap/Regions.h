// Regions: the colour mode's preparation, internal to the converter — a picture's colours as
// keys (optionally reduced to a few clusters), its background left out, speckles merged into
// their neighbours, and the regions of one colour each as masks in paint order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frombitmap/Outline.h"

namespace canvas {
struct Image;
}

namespace engraving::frombitmap::detail {

// The key of a pixel that no region owns.
inline constexpr std::uint32_t NoRegion = 0xFFFFFFFFu;

// A picture's pixels as colour keys ($00BBGGRR, or NoRegion), rows top-down.
struct ColourKeys {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Keys;
  bool Transparent = false;  // whether some pixel was transparent

  std::uint32_t& At(int x, int y) { return Keys[std::size_t(y) * Width + x]; }
};

// One region of one colour: its mask over its bounding box, holes filled except those that
// hold background (whatever else fills a hole is another region, painted later on top).
struct ColourRegion {
  int MinX = 0, MinY = 0;  // the box's top-left pixel in the picture
  BitMask Mask;
  std::uint32_t Color = 0;
  std::int64_t Filled = 0;  // the paint-order weight: the mask's pixels, filled holes twice
  std::size_t First = 0;    // the region's first pixel, rows top-down
};

// The picture's keys: transparent pixels (alpha below half) are NoRegion.
ColourKeys ReadKeys(const canvas::Image& picture);

// Reduces the colours other than NoRegion to at most `count` by k-means over a 15-bit histogram.
void Quantise(ColourKeys& keys, int count);

// Without transparency, the colour most common along the border is the background: its
// pixels become NoRegion.
void ClearBackground(ColourKeys& keys);

// Merges regions of at most `maxPixels` pixels into the neighbouring colour they share most
// edges with.
void MergeSpeckles(ColourKeys& keys, std::int64_t maxPixels);

// The 8-connected regions of one key, enclosing regions first (they are larger once their
// holes are filled), then in the order of their first pixel.
// Each region then grows by up to `growUnder` pixels into the regions painted after it (never
// into the background or a region painted before it): those paint over the growth, and where
// their curves fall short of their outline the region beneath fills the gap, so no background
// shows between regions that touch.
std::vector<ColourRegion> PaintOrderRegions(const ColourKeys& keys, int growUnder = 0);

}  // namespace engraving::frombitmap::detail
