// The fidelity set: pictures that nobody here drew for the converter, made from vector sources
// (glyphs of Debian's fonts through FreeType, gears, stars, strokes, nested colour regions),
// drawn exactly at four times their size and box-averaged down to the size the converter reads.
// Each picture keeps the truth at 4× and two inputs at 1×: the grey copy with its anti-aliased
// edge levels and the thresholded copy.
//
// Drawing. A scene is a list of layers, each a set of closed polygons filled together by the
// nonzero rule in one colour, painted in order over white (later layers on top). A layer's
// coverage of a 4× pixel is measured on 4 sample rows through it, y = j + (k + 1/2) / 4, the
// length of each row inside the layer computed exactly; so a 1× pixel is measured on 16 rows.
// The visible weight of layer k in a pixel is its coverage times (1 - coverage) of every layer
// above it; the background's is the product of all (1 - coverage). Where two regions of a scene
// touch, the lower one extends under the upper one, so the drawing has no seam of its own.
//
// The three forms kept:
//   - Truth (4×): each pixel labelled with the layer (1-based) of largest visible weight, 0 for
//     the background; the first of equal weights wins, so a binary figure holds the pixels with
//     coverage above one half.
//   - Grey (1×): the visible weights averaged over each 4 × 4 block (BoxAverage), the colours
//     blended by them as stored channel values; opaque RGBA.
//   - Thresholded (1×): each pixel in the colour of the label of largest averaged weight, chosen
//     as for the truth. For a binary picture this is exactly the grey copy's luminance below 128.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "canvas/BitmapFile.h"
#include "canvas/Canvas.h"
#include "frombitmap/Outline.h"

namespace engraving::testing {

// 4× pixels along each side of one 1× pixel.
inline constexpr int FidelityScale = 4;

// Per-pixel values, rows top-down.
template <class T>
struct Grid {
  int Width = 0;
  int Height = 0;
  std::vector<T> Values;

  Grid() = default;
  Grid(int width, int height, T fill = T{})
      : Width(width), Height(height), Values(std::size_t(width) * std::size_t(height), fill) {}
  T& At(int x, int y) { return Values[std::size_t(y) * std::size_t(Width) + std::size_t(x)]; }
  T operator()(int x, int y) const {
    return Values[std::size_t(y) * std::size_t(Width) + std::size_t(x)];
  }
};

using CoverageGrid = Grid<float>;      // 0..1
using LabelGrid = Grid<std::uint8_t>;  // 0 for the background, k for the k-th layer

// A closed polygon in 1× pixel coordinates, y down.
struct ScenePoint {
  double X, Y;
};
using SceneRing = std::vector<ScenePoint>;

struct SceneLayer {
  canvas::Color Colour = 0x000000;  // $00BBGGRR
  std::vector<SceneRing> Rings;
};

struct Scene {
  int Width = 0, Height = 0;  // 1× pixels
  std::vector<SceneLayer> Layers;
};

struct FidelityPicture {
  std::string Name;
  int Width = 0, Height = 0;  // 1×
  // [0] the white background, [k] the colour of layer k.
  std::vector<canvas::Color> Palette;
  LabelGrid Truth;     // 4×
  LabelGrid Truth1;    // 1×: the labels of Thresholded
  canvas::Image Grey;  // 1×
  canvas::Image Thresholded;

  // More than one colour of figure: converted in colour mode.
  bool Colour() const { return Palette.size() > 2; }
};

// The coverage of the layer's polygons, nonzero rule, on a grid of `width` × `height` pixels
// with `scale` grid pixels per scene unit.
CoverageGrid RasteriseLayer(const SceneLayer& layer, int width, int height, int scale);

// The mean of each `factor` × `factor` block; the sides must be multiples of factor.
CoverageGrid BoxAverage(const CoverageGrid& grid, int factor);

// Draws the scene at 4× and keeps the truth and the two inputs, as the header says.
FidelityPicture MakePicture(const std::string& name, const Scene& scene);

// A font file the set needs is not installed.
class FontMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FidelityCase {
  std::string Name;
  bool Large = false;  // the 1000 × 1000 picture, there for speed
  // Throws FontMissing, naming the file and its Debian package, when a font is not installed.
  std::function<Scene()> Make;
};

// The set: eleven pictures 120 to 330 pixels wide, and one of 1000 × 1000.
const std::vector<FidelityCase>& FidelityCases();

// The first file of that name under the system's font folders, or "" when there is none.
std::string FindFont(const std::string& fileName);

}  // namespace engraving::testing
