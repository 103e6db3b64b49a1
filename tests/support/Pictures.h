// Test pictures drawn from formulas, the real renderer painting an engraving back over them, and
// how far the two disagree.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "canvas/AntialiasedCanvas.h"
#include "canvas/Bitmap.h"
#include "canvas/RasterCanvas.h"
#include "frombitmap/Outline.h"
#include "lib/DrawFC.h"
#include "lib/InpOutp.h"

namespace engraving::testing {

// The pixels whose centre (x + 1/2, y + 1/2), rows top-down, satisfies Inside.
inline frombitmap::BitMask Draw(int w, int h, const std::function<bool(double, double)>& inside) {
  frombitmap::BitMask m(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m.At(x, y) = inside(x + 0.5, y + 0.5);
  return m;
}

// A test picture, with the agreement and the curve count its conversion must reach.
struct PictureCase {
  const char* Name;
  int Width, Height;
  std::function<bool(double, double)> Inside;
  double MinIoU;
  std::size_t MinCurves, MaxCurves;
};

inline std::vector<PictureCase> Pictures() {
  return {
      {"disc", 80, 80, [](double x, double y) { return std::hypot(x - 40, y - 40) < 25; }, 0.995, 1,
       1},
      {"rectangle", 80, 50, [](double x, double y) { return x > 10 && x < 70 && y > 10 && y < 40; },
       0.995, 3, 5},
      {"L-shape", 80, 80,
       [](double x, double y) {
         return (x > 10 && x < 30 && y > 10 && y < 70) || (x > 10 && x < 70 && y > 50 && y < 70);
       },
       0.993, 4, 9},
      {"ring", 80, 80,
       [](double x, double y) {
         const double d = std::hypot(x - 40, y - 40);
         return d < 30 && d > 18;
       },
       // Four quadratic quarters, each within the fitting share of the tolerance of the ring's
       // circles: a thin ring loses IoU to that error all round; more curves win back little.
       0.96, 2, 8},
      {"three strokes 3, 7 and 13 wide", 100, 80,
       [](double x, double y) {
         return frombitmap::SegmentDistance({x, y}, {10, 15}, {90, 20}) < 1.5 ||
                frombitmap::SegmentDistance({x, y}, {10, 40}, {90, 35}) < 3.5 ||
                frombitmap::SegmentDistance({x, y}, {15, 65}, {85, 62}) < 6.5;
       },
       0.925, 3, 10},
      {"straight stroke", 100, 40,
       [](double x, double y) {
         return frombitmap::SegmentDistance({x, y}, {10, 20}, {90, 20}) < 4;
       },
       0.989, 1, 1},
      {"slanted stroke 10 wide", 100, 60,
       [](double x, double y) {
         return frombitmap::SegmentDistance({x, y}, {10, 10}, {90, 50}) < 5;
       },
       0.98, 1, 1},
      {"one-pixel line", 80, 40,
       [](double x, double y) { return y > 20 && y < 21 && x > 5 && x < 75; }, 0.985, 1, 1},
      {"one-pixel diagonal", 60, 60,
       [](double x, double y) { return int(x) > 5 && int(x) < 55 && int(y) == int(x); }, 0.995, 1,
       1},
      {"checkerboard corner", 64, 64,
       [](double x, double y) {
         const bool left = x > 16 && x < 32, right = x >= 32 && x < 48;
         const bool top = y > 16 && y < 32, bottom = y >= 32 && y < 48;
         return (left && top) || (right && bottom);
       },
       // Each square is an X of two quadratics, pruned short of the corners and a pixel short
       // of the middle of each side, within the tolerance but costly on a 16-pixel square.
       0.945, 2, 8},
      // Each stroke passes the crossing as one curve, its flat-cut ends pruned to one stub each.
      {"crossing strokes", 100, 100,
       [](double x, double y) {
         return frombitmap::SegmentDistance({x, y}, {10, 50}, {90, 50}) < 3.5 ||
                frombitmap::SegmentDistance({x, y}, {50, 10}, {50, 90}) < 3.5;
       },
       0.99, 2, 2},
      {"two discs", 100, 60,
       [](double x, double y) {
         return std::hypot(x - 28, y - 30) < 18 || std::hypot(x - 72, y - 30) < 14;
       },
       0.995, 2, 2},
  };
}

// Paints the records with the renderer at scale 1, flat colour, onto white.
inline canvas::Bitmap Render(const EngravingRecords& records, int w, int h) {
  std::unique_ptr<TEngrave> engraving;
  std::unique_ptr<TFilm> film;
  BuildEngraving(records, engraving, film, "test");
  canvas::Bitmap bitmap(w, h, 0xFFFFFF);
  canvas::RasterCanvas raster(bitmap);
  const DrawingContext context({.Canvas = &raster, .Height = h});
  PaintEngraving(engraving.get());
  return bitmap;
}

// Paints the records exactly (through the anti-aliased canvas) at `scale`, flat colour, onto
// white: a picture `scale` times the size of the w × h one they were converted from.
inline canvas::Bitmap RenderExact(const EngravingRecords& records, int w, int h, int scale) {
  std::unique_ptr<TEngrave> engraving;
  std::unique_ptr<TFilm> film;
  BuildEngraving(records, engraving, film, "test");
  canvas::Bitmap bitmap(w * scale, h * scale, 0xFFFFFF);
  canvas::AntialiasedCanvas antialiased(bitmap);
  const DrawingContext context(
      {.Canvas = &antialiased, .Height = h * scale, .Scale = double(scale)});
  PaintEngraving(engraving.get());
  return bitmap;
}

// The painted (not white) pixels.
inline frombitmap::BitMask Painted(const canvas::Bitmap& b) {
  frombitmap::BitMask m(b.Width(), b.Height());
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) m.At(x, y) = b.Pixel(x, y) != 0xFFFFFF;
  return m;
}

struct Agreement {
  double IoU = 0;
  int Wrong = 0;
  // The largest distance from a wrong pixel's centre to the picture's outline (the pixel edges
  // between figure and background, the picture's border counting as background).
  double FarthestWrong = 0;
};

inline Agreement Compare(const frombitmap::BitMask& picture, const frombitmap::BitMask& got) {
  Agreement a;
  long both = 0, either = 0;
  constexpr int Reach = 8;  // wrong pixels farther than this from the outline count as this far
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < picture.Width; ++x) {
      const bool p = picture(x, y), g = got(x, y);
      both += p && g;
      either += p || g;
      if (p == g) continue;
      ++a.Wrong;
      double nearest = Reach;
      for (int yy = y - Reach; yy <= y + Reach; ++yy)
        for (int xx = x - Reach; xx <= x + Reach; ++xx)
          if (picture(xx, yy) != p) {
            const double dx = std::max(0.0, std::abs(xx - x) - 0.5);
            const double dy = std::max(0.0, std::abs(yy - y) - 0.5);
            nearest = std::min(nearest, std::hypot(dx, dy));
          }
      a.FarthestWrong = std::max(a.FarthestWrong, nearest);
    }
  a.IoU = either == 0 ? 1.0 : double(both) / double(either);
  return a;
}

}  // namespace engraving::testing
