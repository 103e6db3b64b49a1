// Slides 14 and 15: a shark in a few flat colours, its engraving by the converter's colour mode,
// that engraving bent into a turning swim, the bent one scan-converted, and both painted with
// gradient layers.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "slides/SlideTable.h"
#include "tools/demodata/DemoData.h"
#include "tools/demodata/Pictures.h"
#include "tools/demodata/Render.h"
#include "tools/demodata/Silhouette.h"
#include "tools/demodata/Sketch.h"

namespace demodata {

namespace {

constexpr int PictureWidth = 330, PictureHeight = 170;
// The pictures of the bent shark are as high as PaintBox2, where SharkTr.enr is drawn, and fit
// Image2 beside it.
constexpr int BoxHeight = engraving::slides::PaintBox2.Height, TrPictureWidth = 353;
constexpr int RelievoLayers = 20;  // the gradient layers of the "3D" pictures

constexpr Color Back = Rgb(96, 118, 150), Belly = Rgb(196, 206, 222), Fin = Rgb(62, 78, 106),
                Eye = Rgb(20, 20, 24);
// The near pectoral fin, a shade apart from the fins behind, so that its curves can be told from
// theirs in the engraving.
constexpr Color NearFin = Rgb(62, 78, 108);

// The shark facing right: fins behind, the near pectoral fin, the body, the pale belly clipped
// to the body and the eye.
std::vector<Region> SharkRegions() {
  std::vector<Region> r;
  r.push_back({{{{66, 88, 9}, {34, 118, 6}, {14, 154, 2}},
                {{66, 84, 8}, {40, 64, 5}, {26, 38, 2}},
                {{96, 104, 5}, {88, 114, 3}, {80, 122, 1}},
                {{104, 78, 7}, {94, 64, 4}, {84, 54, 1.2}}},
               4.0,
               Fin,
               -1});
  // The near pectoral fin hangs from under the belly's lower edge: a fin over the belly would
  // notch it, and the engraving would send a spur of the belly's bright core to each corner of
  // the notch. Blended with the body's main stroke and painted under the body, it flares into
  // the body's edge, meeting it tangentially, so the belly's edge runs on without a corner
  // where the fin's root joins it; a corner there is a crease in gradient layers.
  const Stroke trunk{{62, 86, 9}, {150, 92, 40}, {250, 88, 30}};
  r.push_back({{{{206, 58, 9.5}, {190, 40, 6}, {170, 22, 1.5}}, trunk}, 7.0, NearFin, -1});
  // The dorsal fin is of the back's colour and one region with it, rounded into it at its
  // base: a fin of its own colour would meet the back and the background at two corners, and
  // the engraving of each region reaches into such a corner with a thin curve that shows as a
  // crease in gradient layers.
  r.push_back({{trunk,
                {{250, 88, 30}, {292, 82, 19}, {318, 74, 6}},
                {{178, 122, 12}, {160, 144, 6}, {142, 159, 1.5}},
                {{146, 122, 10}, {144, 139, 5}, {141, 157, 1.5}},
                {{162, 124, 14}, {152, 140, 9}, {142, 156, 2}}},
               6.0,
               Back,
               -1});
  // The belly's top edge rises steadily towards the snout: an edge that runs level over a long
  // stretch wavers about one row of pixels, and the engraving sends a spur to each waver.
  r.push_back({{{{70, 60, 12}, {170, 40, 40}, {300, 70, 12}}}, 0.0, Belly, 2});
  r.push_back({{{{283.5, 93, 7.5}, {284, 93, 7.6}, {284.5, 93, 7.5}}}, 0.0, Eye, -1});
  // Drawn to the picture's full width, then shrunk a little about its middle, so that the nose
  // and the tail keep a margin from the picture's edges.
  constexpr double Shrink = 0.95;
  const Vec middle{PictureWidth / 2.0, PictureHeight / 2.0};
  for (Region& region : r)
    for (Stroke& stroke : region.Strokes)
      for (Disc* d : {&stroke.A, &stroke.M, &stroke.B})
        *d = Disc(middle + (d->Centre() - middle) * Shrink, d->R * Shrink);
  return r;
}

// Bends the front of the shark along an arc about a centre above it, as if it turned upwards
// while it swims; the tail half stays straight, so the tail and the fins behind keep their
// shape. Then scales and moves it to fill the box, with a margin that keeps the snout and the
// tail well clear of the picture's edges.
engraving::EngravingRecords Bent(engraving::EngravingRecords records) {
  constexpr double BendStart = 110, MidY = 90, Radius = 260;
  for (engraving::CircleRecord& c : records.Circles) {
    if (c.X <= BendStart) continue;
    const double angle = (c.X - BendStart) / Radius, reach = Radius - (c.Y - MidY);
    const Vec p = Vec{BendStart, MidY + Radius} + Vec{std::sin(angle), -std::cos(angle)} * reach;
    c.X = float(p.X), c.Y = float(p.Y);
  }
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const engraving::CircleRecord& c : records.Circles) {
    x0 = std::min(x0, double(c.X - c.R)), x1 = std::max(x1, double(c.X + c.R));
    y0 = std::min(y0, double(c.Y - c.R)), y1 = std::max(y1, double(c.Y + c.R));
  }
  constexpr double Margin = 20;
  const double k =
      std::min((TrPictureWidth - 2 * Margin) / (x1 - x0), (BoxHeight - 2 * Margin) / (y1 - y0));
  const Vec offset{(TrPictureWidth - (x1 - x0) * k) / 2, (BoxHeight - (y1 - y0) * k) / 2};
  for (engraving::CircleRecord& c : records.Circles)
    c = {float(offset.X + (c.X - x0) * k), float(offset.Y + (c.Y - y0) * k), float(c.R * k)};
  return records;
}

std::vector<Disc> Circles(const engraving::EngravingRecords& records) {
  return KeyStates(records).back();
}

// The engraving in gradient layers, and its eye and near pectoral fin again over it in layers of
// their own: within the whole figure the eye's outer layers lie under the head's thinner ones and
// only a dot of it would show, and the belly's core would ring the fin's root with a halo.
canvas::Bitmap Relievo(const engraving::EngravingRecords& records, int width, int height) {
  canvas::Bitmap picture(width, height);
  const View view{width, height, 1.0, RelievoLayers, false, {}};
  PaintRecords(picture, records, Circles(records), view);
  engraving::EngravingRecords front = records;
  std::erase_if(front.Curves, [](const engraving::CurveRecord& c) {
    return c.Color != Eye && c.Color != NearFin;
  });
  if (front.Curves.empty()) throw std::logic_error("the shark's engraving has no eye or fin");
  PaintRecords(picture, front, Circles(front), view);
  return picture;
}

}  // namespace

void MakeSharks(std::vector<DemoFile>& out) {
  const std::string picture = BmpBytes(PaintRegions(SharkRegions(), PictureWidth, PictureHeight));
  out.push_back({"Shark.bmp", picture});

  const engraving::EngravingRecords shark = ConvertPicture(picture, "Shark.bmp", true);
  const engraving::EngravingRecords bent = Bent(shark);
  engraving::EngravingRecords placed = shark;
  MoveRecords(placed, PlaceOf("Shark.enr"));
  out.push_back({"Shark.enr", EngravingBytes(placed, "Shark.enr")});
  out.push_back({"SharkTr.enr", EngravingBytes(bent, "SharkTr.enr")});

  canvas::Bitmap scan(TrPictureWidth, BoxHeight);
  PaintRecords(scan, bent, Circles(bent), View{TrPictureWidth, BoxHeight, 1.0, 1, false, {}});
  out.push_back({"SharkTr.bmp", BmpBytes(scan)});
  out.push_back({"Shark3d.bmp", BmpBytes(Relievo(shark, PictureWidth, PictureHeight))});
  out.push_back({"SharkTr3d.bmp", BmpBytes(Relievo(bent, TrPictureWidth, BoxHeight))});
}

}  // namespace demodata
