#include "tools/demodata/Silhouette.h"

#include <algorithm>
#include <cmath>

namespace demodata {

namespace {

// Samples along a stroke: fine enough that the union of the sampled discs differs from the
// swept region by far less than a pixel for the strokes of the pictures.
constexpr int StrokeSamples = 48;

double SmoothMin(double a, double b, double k) {
  if (k <= 0) return std::min(a, b);
  const double h = std::max(k - std::abs(a - b), 0.0) / k;
  return std::min(a, b) - h * h * k * 0.25;
}

struct Box {
  double X0, Y0, X1, Y1;
};

Box Bounds(const Stroke& s) {
  Box b{1e300, 1e300, -1e300, -1e300};
  for (const Disc* d : {&s.A, &s.M, &s.B}) {
    b.X0 = std::min(b.X0, d->X - d->R), b.Y0 = std::min(b.Y0, d->Y - d->R);
    b.X1 = std::max(b.X1, d->X + d->R), b.Y1 = std::max(b.Y1, d->Y + d->R);
  }
  return b;
}

}  // namespace

double StrokeDistance(const Stroke& s, Vec p) {
  auto distanceAt = [&](double t) {
    const double a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
    const Vec centre{a * s.A.X + b * s.M.X + c * s.B.X, a * s.A.Y + b * s.M.Y + c * s.B.Y};
    return Length(p - centre) - (a * s.A.R + b * s.M.R + c * s.B.R);
  };
  int bestSample = 0;
  double best = 1e300;
  for (int i = 0; i <= StrokeSamples; ++i) {
    const double d = distanceAt(double(i) / StrokeSamples);
    if (d < best) best = d, bestSample = i;
  }
  // The sampled discs alone leave shallow scallops between samples, and where an outline runs
  // nearly along a column of pixel centres a scallop turns into a one-pixel nick or spur: the
  // nearest parameter is refined between the best sample's neighbours.
  double lo = std::max(0, bestSample - 1) / double(StrokeSamples);
  double hi = std::min(StrokeSamples, bestSample + 1) / double(StrokeSamples);
  constexpr int RefineSteps = 24;  // shrinks the bracket by (2/3)^24, far below a pixel
  for (int step = 0; step < RefineSteps; ++step) {
    const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    if (distanceAt(m1) < distanceAt(m2))
      hi = m2;
    else
      lo = m1;
  }
  return std::min(best, distanceAt((lo + hi) / 2));
}

double Region::Distance(Vec p) const {
  double d = 1e300;
  for (const Stroke& s : Strokes) {
    const Box b = Bounds(s);
    // Far from a stroke's box the stroke cannot lower the blended distance below zero.
    const double margin = Blend + 1;
    if (p.X < b.X0 - margin || p.X > b.X1 + margin || p.Y < b.Y0 - margin || p.Y > b.Y1 + margin) {
      d = SmoothMin(d, std::max({b.X0 - p.X, p.X - b.X1, b.Y0 - p.Y, p.Y - b.Y1}), Blend);
      continue;
    }
    d = SmoothMin(d, StrokeDistance(s, p), Blend);
  }
  return d;
}

const Stroke& Region::Nearest(Vec p) const {
  std::size_t best = 0;
  double bestDistance = 1e300;
  for (std::size_t i = 0; i < Strokes.size(); ++i) {
    const double d = StrokeDistance(Strokes[i], p);
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return Strokes[best];
}

canvas::Bitmap PaintRegions(const std::vector<Region>& regions, int width, int height) {
  canvas::Bitmap picture(width, height, 0xFFFFFF);
  std::vector<std::vector<char>> inside(regions.size(),
                                        std::vector<char>(std::size_t(width) * height));
  for (std::size_t r = 0; r < regions.size(); ++r)
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) {
        const std::size_t at = std::size_t(row) * width + col;
        const Vec centre{col + 0.5, height - row - 0.5};
        const int clip = regions[r].ClipTo;
        if (clip >= 0 && !inside[std::size_t(clip)][at]) continue;
        if (regions[r].Distance(centre) >= 0) continue;
        inside[r][at] = 1;
        picture.SetPixel(col, row, regions[r].Colour);
      }
  return picture;
}

}  // namespace demodata
