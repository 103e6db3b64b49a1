// Strands laid along thick curves, painted in gradient layers as a slide paints them: they stay
// inside the thick curves' silhouette and hide the thick curves' rings inside it.
#include "tools/demodata/Strands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "canvas/Bitmap.h"
#include "tools/demodata/Render.h"
#include "tools/demodata/Sketch.h"

namespace engraving::testing {
namespace {

using namespace ::demodata;

constexpr int Width = 480, Height = 320;
constexpr Color Background = Rgb(255, 255, 255);
// The thick curves have no red and the strands no blue, so each pixel tells which it shows.
constexpr Color Thick = Rgb(0, 60, 200), Fine = Rgb(200, 60, 0);

struct ChainCase {
  std::string Name;
  std::vector<Disc> Chain;  // first disc, then each curve's middle and end disc
  int Count, Layers;
};

const std::vector<ChainCase>& Cases() {
  static const std::vector<ChainCase> cases{
      // A body swelling from a round rump to a deep barrel and narrowing to the chest.
      {"body", {{100, 160, 60}, {240, 190, 108}, {360, 160, 86}}, 72, 5},
      // A body bending down into a neck and a head, with kinks at the joints.
      {"bent",
       {{80, 190, 50},
        {180, 200, 80},
        {260, 180, 70},
        {300, 150, 60},
        {330, 140, 40},
        {360, 110, 35},
        {380, 70, 28}},
       72,
       5},
      // A limb tapering to a knee and a thin shin, in eight layers.
      {"limb",
       {{200, 280, 40}, {210, 220, 24}, {220, 160, 14}, {222, 110, 10}, {225, 40, 12}},
       28,
       8},
  };
  return cases;
}

// The chain's thick curves, then its strands when asked, painted in the case's layers.
canvas::Bitmap Paint(const ChainCase& c, bool withStrands) {
  Sketch s;
  std::size_t joint = s.AddCircle(c.Chain[0]);
  for (std::size_t i = 1; i + 1 < c.Chain.size(); i += 2) {
    const std::size_t m = s.AddCircle(c.Chain[i]), b = s.AddCircle(c.Chain[i + 1]);
    s.Bend(Thick, joint, m, b);
    joint = b;
  }
  if (withStrands)
    for (const Strand& strand : StrandsAlong(c.Chain, c.Count, c.Layers)) {
      std::size_t at = s.AddCircle(strand.Discs[0]);
      for (std::size_t i = 1; i + 1 < strand.Discs.size(); i += 2) {
        const std::size_t m = s.AddCircle(strand.Discs[i]), b = s.AddCircle(strand.Discs[i + 1]);
        s.Bend(Fine, at, m, b);
        at = b;
      }
    }
  canvas::Bitmap target(Width, Height, Background);
  PaintRecords(target, ToRecords(s), s.Circles, View{Width, Height, 1.0, c.Layers, false, {}});
  return target;
}

// Whether every pixel within `d` pixels of (x, y) across and up or down shows the figure.
bool Inside(const canvas::Bitmap& b, int x, int y, int d) {
  for (int v = y - d; v <= y + d; ++v)
    for (int u = x - d; u <= x + d; ++u)
      if (u < 0 || v < 0 || u >= Width || v >= Height || b.Pixel(u, v) == Background) return false;
  return true;
}

// Whether some pixel within `d` pixels of (x, y) shows the figure.
bool Near(const canvas::Bitmap& b, int x, int y, int d) {
  for (int v = std::max(0, y - d); v <= std::min(Height - 1, y + d); ++v)
    for (int u = std::max(0, x - d); u <= std::min(Width - 1, x + d); ++u)
      if (b.Pixel(u, v) != Background) return true;
  return false;
}

// A strand follows the thick curves' outline by degree-2 curves, so it may stray from it by a
// pixel; further out it would stand out of the silhouette as a bump, and a thick curve showing
// further in would be a dark seam between the strands and the outline.
constexpr int Stray = 1, ThickDepth = 2;

TEST(Strands, StayInsideTheSilhouetteAndHideTheThickCurvesRings) {
  for (const ChainCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const canvas::Bitmap alone = Paint(c, false), shaded = Paint(c, true);
    // The innermost layer of the strands, which alone should show inside the figure.
    const Color core = Brightened(Fine, 1 - 0.5 / (double(c.Layers) * c.Layers));
    // Near the outline a strand shows its own outer layers; further in than the widest strand,
    // only its innermost layer.
    double widest = 0;
    for (const Strand& s : StrandsAlong(c.Chain, c.Count, c.Layers))
      for (const Disc& d : s.Discs) widest = std::max(widest, d.R);
    const int deep = int(std::ceil(widest)) + ThickDepth;
    long astray = 0, thickShows = 0, notCore = 0, interior = 0;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const Color p = shaded.Pixel(x, y);
        if (alone.Pixel(x, y) == Background) {
          astray += p != Background && !Near(alone, x, y, Stray);
          continue;
        }
        thickShows += (p >> 16 & 0xFF) != 0 && Inside(alone, x, y, ThickDepth);
        if (!Inside(alone, x, y, deep)) continue;
        ++interior;
        notCore += p != core;
      }
    EXPECT_EQ(astray, 0) << "strand pixels off the thick curves' silhouette";
    EXPECT_EQ(thickShows, 0) << "pixels well inside the figure that show the thick curves";
    EXPECT_GT(interior, 1000);
    EXPECT_EQ(notCore, 0) << "interior pixels that show other than a strand's innermost layer";
  }
}

}  // namespace
}  // namespace engraving::testing
