/*
 * Paints swept discs directly into the bitmap's pixels. For each layer, from widest to narrowest,
 * every curve's circles are shifted and the curve is sampled into many overlapping discs, which
 * are filled row by row. Narrower layers therefore land on top of wider ones. Control marks come
 * last, drawn through a canvas on the same bitmap, so that no fill covers them.
 */
#include "tools/demodata/Preview.h"

#include <algorithm>
#include <cmath>

#include "canvas/RasterCanvas.h"

namespace demodata {

namespace {

// The shade of a gradient layer: outer layers darker, the core in the curve's own colour.
canvas::Color Shade(canvas::Color c, double factor) {
  // Factor 1, the outermost layer, halves each channel; factor 0.5 keeps 0.875 of it, so 200
  // becomes 175.
  const double k = 1 - 0.5 * factor * factor;
  auto channel = [&](int shift) { return canvas::Color(std::nearbyint(((c >> shift) & 0xFF) * k)); };
  return channel(0) | channel(8) << 8 | channel(16) << 16;
}

// Two discs give a straight sweep; otherwise the first three are the control discs of a quadratic
// Bezier curve, whose radius is blended with the same weights as its centre.
Disc Evaluate(const std::vector<Disc>& d, double t) {
  if (d.size() == 2) return Lerp(d[0], d[1], t);
  const double a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
  return {a * d[0].X + b * d[1].X + c * d[2].X, a * d[0].Y + b * d[1].Y + c * d[2].Y,
          a * d[0].R + b * d[1].R + c * d[2].R};
}

void FillDisc(canvas::Bitmap& target, double cx, double cy, double r, canvas::Color colour) {
  if (r <= 0) return;
  const std::uint32_t pixel = canvas::ToPixel(colour);
  // The row range is rounded outwards and clipped to the bitmap, so a row may miss the disc; h is
  // then negative and the row is skipped before the square root.
  const int y0 = std::max(0, int(std::floor(cy - r))), y1 = std::min(target.Height() - 1, int(std::ceil(cy + r)));
  for (int y = y0; y <= y1; ++y) {
    const double dy = y + 0.5 - cy;
    const double h = r * r - dy * dy;
    if (h < 0) continue;
    const double w = std::sqrt(h);
    // A pixel is filled when its centre lies within the chord: with cx 5 and w 2, columns 3 to 6,
    // whose centres run from 3.5 to 6.5.
    const int x0 = std::max(0, int(std::ceil(cx - w - 0.5))), x1 = std::min(target.Width() - 1, int(std::floor(cx + w - 0.5)));
    std::uint32_t* row = target.Row(y);
    for (int x = x0; x <= x1; ++x) row[x] = pixel;
  }
}

}  // namespace

void PaintPreview(canvas::Bitmap& target, const engraving::EngravingRecords& records,
                  const std::vector<Disc>& circles, const View& view) {
  const double s = view.Scale;
  for (int n = view.Layers; n >= 1; --n) {
    const double factor = double(n) / view.Layers;
    for (const engraving::CurveRecord& curve : records.Curves) {
      std::vector<Disc> d;
      double travel = 0;
      for (std::uint16_t i : curve.Discs) {
        Disc c = circles.at(i);
        c.X += view.Shift.X;
        c.Y += view.Shift.Y;
        if (!d.empty()) travel += std::abs(c.X - d.back().X) + std::abs(c.Y - d.back().Y) + std::abs(c.R - d.back().R);
        d.push_back(c);
      }
      // A single layer has factor 1, which Shade would darken to half, so flat painting takes the
      // curve's colour as it is.
      const canvas::Color colour = view.Layers == 1 ? curve.Color : Shade(curve.Color, factor);
      // Samples close enough that neighbouring discs leave no visible scallops.
      const int samples = 2 + int(std::ceil(travel * s * 2));
      // Even a curve that does not travel gets two steps, which keeps the division defined.
      for (int k = 0; k <= samples; ++k) {
        const Disc e = Evaluate(d, double(k) / samples);
        FillDisc(target, e.X * s, target.Height() - e.Y * s, e.R * s * factor, colour);
      }
    }
  }
  if (!view.Marks) return;
  canvas::RasterCanvas canvas(target);
  auto sx = [&](double x) { return std::int32_t(std::nearbyint(x + view.Shift.X)); };
  auto sy = [&](double y) { return target.Height() - std::int32_t(std::nearbyint(y + view.Shift.Y)); };
  for (const engraving::CurveRecord& curve : records.Curves) {
    canvas.MoveTo(sx(circles[curve.Discs[0]].X), sy(circles[curve.Discs[0]].Y));
    for (std::uint16_t i : curve.Discs) {
      const Disc& c = circles[i];
      canvas.SetPenColor(255);
      canvas.SetBrushStyle(canvas::BrushStyle::Clear);
      canvas.Rectangle(sx(c.X) - 1, sy(c.Y) - 1, sx(c.X) + 1, sy(c.Y) + 1);
      canvas.Ellipse(sx(c.X - c.R), sy(c.Y - c.R), sx(c.X + c.R), sy(c.Y + c.R));
      canvas.SetPenColor(0x8000);
      canvas.LineTo(sx(c.X), sy(c.Y));
    }
  }
}

}  // namespace demodata
