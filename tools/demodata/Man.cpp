// Slide 13: a standing man as a binary picture, and its engraving painted by body part.

#include <algorithm>
#include <cmath>

#include "tools/demodata/DemoData.h"
#include "tools/demodata/Pictures.h"
#include "tools/demodata/Silhouette.h"

namespace demodata {

namespace {

// A little higher than the figure, so that the head keeps a margin below the top edge.
constexpr int PictureWidth = 230, PictureHeight = 480;

enum Part { Skin, Hair, Shirt, Trousers, Shoes, PartCount };
constexpr std::size_t HairStroke = 1;  // where ManStrokes puts the cap of hair
constexpr Color PartColours[PartCount] = {Rgb(240, 190, 150), Rgb(96, 62, 40), Rgb(70, 130, 215),
                                          Rgb(90, 95, 150), Rgb(150, 80, 40)};

// The figure as strokes labelled with the part of the body they draw; the two sides mirror
// each other about the figure's middle.
std::vector<Stroke> ManStrokes() {
  constexpr double Mid = 115;
  std::vector<Stroke> s = {
      // A round head on a neck of an even width, and a cap of hair over the crown.
      {{Mid, 414, 26}, {Mid, 424, 28}, {Mid, 434, 26}, Skin},
      {{Mid - 21, 422, 9}, {Mid, 478, 21}, {Mid + 21, 422, 9}, Hair},
      {{Mid, 394, 13}, {Mid, 384, 14}, {Mid, 374, 15}, Skin},
      {{Mid - 38, 362, 15}, {Mid, 368, 18}, {Mid + 38, 362, 15}, Shirt},
      {{Mid, 352, 33}, {Mid, 316, 34}, {Mid, 282, 30}, Shirt},
      // The trousers widen from the waist to the hips, where the legs' tops come out flush.
      {{Mid, 272, 29}, {Mid, 256, 33}, {Mid, 240, 37}, Trousers},
  };
  for (double side : {-1.0, 1.0}) {
    auto at = [&](double dx, double y, double r) { return Disc(Mid + side * dx, y, r); };
    s.push_back({at(40, 358, 13), at(52, 322, 11.5), at(58, 286, 10.5), Shirt});
    s.push_back({at(58, 286, 10.5), at(63, 252, 9.5), at(66, 222, 9), Shirt});
    // The hand grows out of the sleeve from a wrist a little thinner than the cuff.
    s.push_back({at(66, 220, 6.5), at(67, 204, 8), at(67, 190, 7), Skin});
    // The legs part from the crotch down, with a gap between them that the converter keeps.
    s.push_back({at(19, 244, 19), at(29, 160, 14), at(29, 78, 12.5), Trousers});
    s.push_back({at(29, 78, 12.5), at(29, 56, 12), at(29, 38, 11), Trousers});
    s.push_back({at(27, 26, 11), at(39, 18, 10), at(51, 16, 8.5), Shoes});
  }
  // Drawn to the picture's full height, then shrunk about its middle, so that the hair and the
  // shoes keep a margin from the picture's top and bottom edges.
  constexpr double Shrink = 0.93;
  const Vec middle{Mid, PictureHeight / 2.0};
  for (Stroke& stroke : s)
    for (Disc* d : {&stroke.A, &stroke.M, &stroke.B})
      *d = Disc(middle + (d->Centre() - middle) * Shrink, d->R * Shrink);
  return s;
}

// The part a pixel of the figure shows: the part of the stroke it lies deepest in, except on the
// head. By depth alone the border of hair and face would meet the outline at a sharp angle and
// leave the face a thin point of skin below each end of the hair, which the converter turns into
// a pointed wing; instead a hairline parts them, level at the sides, where it meets the outline
// square, and rising in an arch over the forehead.
int PartAt(const Region& figure, Vec p) {
  const int nearest = figure.Nearest(p).Group;
  if (nearest != Skin && nearest != Hair) return nearest;
  const Stroke& hair = figure.Strokes[HairStroke];
  const double halfWidth = (hair.B.X - hair.A.X) / 2 + hair.A.R;
  const double across = std::min(1.0, std::abs(p.X - (hair.A.X + hair.B.X) / 2) / halfWidth);
  constexpr double ForeheadRise = 0.55;  // how high the arch rises, times the half width
  // At the sides the hair comes down over the widest part of the head, so that the face's
  // corners lie where the outline already narrows towards the jaw.
  const double side = hair.A.Y - hair.A.R;
  const double hairline =
      side + (ForeheadRise * halfWidth + hair.A.R) * std::pow(std::cos(Pi / 2 * across), 2);
  return p.Y >= hairline ? Hair : Skin;
}

}  // namespace

void MakeMan(std::vector<DemoFile>& out) {
  const Region figure{ManStrokes(), 3.0, Rgb(0, 0, 0), -1};
  const std::string picture = BmpBytes(PaintRegions({figure}, PictureWidth, PictureHeight));
  out.push_back({"Man.bmp", picture});

  // The silhouette coloured by body part, converted region by region: the regions' curves follow
  // the parts' borders and meet there.
  canvas::Bitmap parts = PaintRegions({figure}, PictureWidth, PictureHeight);
  for (int y = 0; y < parts.Height(); ++y)
    for (int x = 0; x < parts.Width(); ++x)
      if (parts.Pixel(x, y) != 0xFFFFFF)
        parts.SetPixel(x, y, PartColours[PartAt(figure, {x + 0.5, PictureHeight - y - 0.5})]);
  engraving::EngravingRecords man = ConvertPicture(BmpBytes(parts), "Man parts.bmp", true);
  MoveRecords(man, PlaceOf("Man1.enr"));
  out.push_back({"Man1.enr", EngravingBytes(man, "Man1.enr")});
}

}  // namespace demodata
