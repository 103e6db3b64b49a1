// Slide 13: a standing man as a binary picture, and its engraving painted by body part.
#include <array>
#include <cmath>
#include <limits>

#include "tools/demodata/DemoData.h"
#include "tools/demodata/Pictures.h"
#include "tools/demodata/Silhouette.h"

namespace demodata {

namespace {

// A little higher than the figure, so that the head keeps a margin below the top edge.
constexpr int PictureWidth = 230, PictureHeight = 480;

enum Part { Skin, Shirt, Trousers, Shoes, PartCount };
constexpr Color PartColours[PartCount] = {Rgb(240, 190, 150), Rgb(70, 130, 215), Rgb(90, 95, 150),
                                          Rgb(150, 80, 40)};

// The figure as strokes labelled with the part of the body they draw; the two sides mirror
// each other about the figure's middle.
std::vector<Stroke> ManStrokes() {
  constexpr double Mid = 115;
  std::vector<Stroke> s = {
      {{Mid, 416, 24}, {Mid, 430, 27}, {Mid, 444, 24}, Skin},
      {{Mid, 400, 10}, {Mid, 388, 11}, {Mid, 376, 12}, Skin},
      {{Mid - 38, 362, 15}, {Mid, 368, 18}, {Mid + 38, 362, 15}, Shirt},
      {{Mid, 352, 33}, {Mid, 316, 34}, {Mid, 282, 30}, Shirt},
      {{Mid, 270, 31}, {Mid, 254, 33}, {Mid, 240, 32}, Trousers},
  };
  for (double side : {-1.0, 1.0}) {
    auto at = [&](double dx, double y, double r) { return Disc(Mid + side * dx, y, r); };
    s.push_back({at(40, 358, 13), at(52, 322, 11.5), at(58, 286, 10.5), Shirt});
    s.push_back({at(58, 286, 10.5), at(63, 252, 9), at(66, 220, 8), Shirt});
    s.push_back({at(66, 214, 8.5), at(68, 202, 9.5), at(67, 188, 7.5), Skin});
    s.push_back({at(17, 244, 20), at(20, 160, 16), at(22, 78, 13), Trousers});
    s.push_back({at(22, 78, 13), at(22, 56, 12), at(22, 38, 11), Trousers});
    s.push_back({at(20, 26, 11), at(32, 18, 10), at(44, 16, 8.5), Shoes});
  }
  return s;
}

using Triple = std::array<double, 3>;  // a disc as x, y, r

Triple At(const std::vector<Triple>& d, double t) {
  Triple e{};
  for (int k = 0; k < 3; ++k)
    e[k] = d.size() == 2
               ? d[0][k] + (d[1][k] - d[0][k]) * t
               : (1 - t) * (1 - t) * d[0][k] + 2 * t * (1 - t) * d[1][k] + t * t * d[2][k];
  return e;
}

// The control discs of the part of a curve between parameters a and b: the same polynomial
// over a shorter range, so the pieces together cover exactly what the whole curve covers.
std::vector<Triple> Piece(const std::vector<Triple>& d, double a, double b) {
  if (d.size() == 2) return {At(d, a), At(d, b)};
  // The middle control of the piece is where the tangents at its ends meet: the blossom of
  // the quadratic at (a, b).
  Triple m{};
  for (int k = 0; k < 3; ++k)
    m[k] = (1 - a) * (1 - b) * d[0][k] + ((1 - a) * b + a * (1 - b)) * d[1][k] + a * b * d[2][k];
  return {At(d, a), m, At(d, b)};
}

// Paints the engraving by body part: each curve is cut where the part under its centre line
// changes, and every piece takes the colour of its part.
engraving::EngravingRecords PaintByPart(const engraving::EngravingRecords& man,
                                        const Region& figure) {
  constexpr int Samples = 64;  // along each curve, to find where the part changes
  auto part = [&](const Triple& e) { return figure.Nearest({e[0], e[1]}).Group; };
  engraving::EngravingRecords painted = man;
  painted.Curves.clear();
  std::vector<engraving::CurveRecord> lines, bends;
  for (const engraving::CurveRecord& curve : man.Curves) {
    std::vector<Triple> d;
    for (std::uint16_t i : curve.Discs)
      d.push_back({man.Circles[i].X, man.Circles[i].Y, man.Circles[i].R});
    std::vector<double> cuts{0};
    int last = part(At(d, 0));
    for (int k = 1; k <= Samples; ++k) {
      double lo = double(k - 1) / Samples, hi = double(k) / Samples;
      if (part(At(d, hi)) == last) continue;
      for (int halve = 0; halve < 20; ++halve) {
        const double mid = (lo + hi) / 2;
        (part(At(d, mid)) == last ? lo : hi) = mid;
      }
      cuts.push_back(hi);
      last = part(At(d, hi));
    }
    cuts.push_back(1);
    std::uint16_t start = curve.Discs.front();
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
      const std::vector<Triple> piece = Piece(d, cuts[c], cuts[c + 1]);
      engraving::CurveRecord r;
      r.Color = PartColours[part(At(d, (cuts[c] + cuts[c + 1]) / 2))];
      r.Discs.push_back(start);
      auto add = [&](const Triple& e) {
        painted.Circles.push_back({float(e[0]), float(e[1]), float(e[2])});
        return std::uint16_t(painted.Circles.size() - 1);
      };
      if (piece.size() == 3) r.Discs.push_back(cuts.size() == 2 ? curve.Discs[1] : add(piece[1]));
      start = c + 2 == cuts.size() ? curve.Discs.back() : add(piece.back());
      r.Discs.push_back(start);
      (r.Discs.size() == 2 ? lines : bends).push_back(r);
    }
  }
  painted.Curves = lines;
  painted.Curves.insert(painted.Curves.end(), bends.begin(), bends.end());
  return painted;
}

}  // namespace

void MakeMan(std::vector<DemoFile>& out) {
  const Region figure{ManStrokes(), 3.0, Rgb(0, 0, 0), -1};
  const std::string picture = BmpBytes(PaintRegions({figure}, PictureWidth, PictureHeight));
  out.push_back({"Man.bmp", picture});

  engraving::EngravingRecords man = PaintByPart(ConvertPicture(picture, "Man.bmp", false), figure);
  MoveRecords(man, PlaceOf("Man1.enr"));
  out.push_back({"Man1.enr", EngravingBytes(man, "Man1.enr")});
}

}  // namespace demodata
