// Slides 1 to 4: single fat curves of different character, a film of moving control discs,
// and fat curves used as a colour brush.
#include <algorithm>
#include <cmath>

#include "tools/demodata/DemoData.h"
#include "tools/demodata/Sketch.h"

namespace demodata {

namespace {

// Six curves in two rows of three, each showing one way the control discs shape the figure.
Sketch Examples() {
  Sketch s;
  // An arch: thick feet, a raised thinner crown.
  s.Bend(Rgb(70, 130, 220), {45, 290, 24}, {145, 462, 10}, {245, 290, 24});
  // A horn that tapers to a point.
  s.Bend(Rgb(240, 160, 40), {330, 300, 48}, {405, 455, 22}, {525, 420, 0});
  // A lens that bulges where the big middle disc pulls it.
  s.Bend(Rgb(150, 90, 200), {575, 375, 8}, {685, 385, 80}, {795, 375, 8});
  // Two big end discs joined by a thin neck: the radius shrinks almost as fast as the centre
  // moves, so the envelope leaves the end discs at a steep angle and pinches in the middle.
  s.Bend(Rgb(40, 170, 170), {72, 120, 54}, {135, 120, 4}, {198, 120, 54});
  // A hairpin bent tighter than its radius: the inner side folds over itself.
  s.Bend(Rgb(230, 120, 160), {355, 50, 32}, {415, 235, 32}, {475, 50, 32});
  // A big end disc that swallows the rest of the curve.
  s.Bend(Rgb(200, 170, 120), {680, 130, 100}, {720, 170, 30}, {750, 110, 15});
  return s;
}

// Two fat curves joined at a shared circle; every control disc circles and breathes with its
// own phase, so the film loops after one turn. The disc after the joint mirrors the one before
// it through the joint, centre and radius, so that the second curve continues the first
// smoothly: where the two met at an angle, the widening flank of one stuck out past the shared
// circle over the other.
Sketch BreathingCurves(double phase) {
  const double p = phase;
  Sketch s;
  const std::size_t a =
      s.AddCircle({170 + 20 * std::cos(p), 250 + 30 * std::sin(p), 40 + 25 * std::sin(p)});
  const Disc before(330 + 60 * std::cos(p + 1), 250 + 140 * std::sin(p + 1), 30 + 20 * std::cos(p));
  const Disc shared(420, 250 + 40 * std::sin(2 * p), 25 + 15 * std::cos(p));
  const std::size_t b = s.AddCircle(before);
  const std::size_t joint = s.AddCircle(shared);
  const std::size_t c =
      s.AddCircle({2 * shared.X - before.X, 2 * shared.Y - before.Y, 2 * shared.R - before.R});
  const std::size_t d =
      s.AddCircle({660 + 20 * std::cos(p), 250 + 30 * std::cos(p), 45 - 25 * std::sin(p)});
  s.Bend(Rgb(80, 140, 230), a, b, joint);
  s.Bend(Rgb(240, 150, 60), joint, c, d);
  return s;
}

// A flower head: petals as lenses around a centre, drawn back to front so the centre lies on top.
void Flower(Sketch& s, Vec centre, double size, int petals, Color petal, Color heart, double turn) {
  for (int i = 0; i < petals; ++i) {
    const Vec d = Polar(turn + 2 * Pi * i / petals, size);
    s.Bend(petal, Disc(centre + d * 0.36, size * 0.06), Disc(centre + d * 0.68, size * 0.38),
           Disc(centre + d, size * 0.1));
  }
  s.Bend(heart, Disc(centre - Vec{size * 0.05, 0}, size * 0.33), Disc(centre, size * 0.35),
         Disc(centre + Vec{size * 0.05, 0}, size * 0.33));
}

// A tulip: three cupped petals opening upwards from the top of a stem.
void Tulip(Sketch& s, Vec base, double size, double lean, Color petal) {
  const Vec up = Polar(Pi / 2 + lean, size), side = Perp(up) * 0.42;
  const Color inner = Rgb(std::min(255, int(petal & 0xFF) + 30), int((petal >> 8) & 0xFF),
                          int((petal >> 16) & 0xFF));
  s.Bend(petal, Disc(base, size * 0.2), Disc(base + up * 0.45 + side, size * 0.36),
         Disc(base + up * 1.0 + side * 0.9, size * 0.1));
  s.Bend(petal, Disc(base, size * 0.2), Disc(base + up * 0.45 - side, size * 0.36),
         Disc(base + up * 1.0 - side * 0.9, size * 0.1));
  s.Bend(inner, Disc(base + up * 0.05, size * 0.22), Disc(base + up * 0.5, size * 0.4),
         Disc(base + up * 1.05, size * 0.08));
}

// A leaf: a pointed lens from a stem out along a direction.
void Leaf(Sketch& s, Vec at, double angle, double length, Color c) {
  const Vec d = Polar(angle, length);
  s.Bend(c, Disc(at, 3), Disc(at + d * 0.5 + Perp(d) * 0.12, length * 0.22), Disc(at + d, 0.5));
}

// The brushed letters of "Bloom" in a unit of one letter height: rows of control discs for
// Sketch::Spline, thick on the down-strokes and thin on the hair lines.
struct Glyph {
  double Width;
  std::vector<std::vector<Disc>> Strokes;
};

const std::vector<Glyph>& BloomGlyphs() {
  static const std::vector<Glyph> glyphs = {
      {0.62,
       {{{0.05, 1.0, 0.05}, {0.05, 0.5, 0.075}, {0.05, 0.0, 0.07}},
        {{0.03, 0.98, 0.03},
         {0.42, 1.04, 0.04},
         {0.5, 0.77, 0.07},
         {0.3, 0.56, 0.04},
         {0.06, 0.54, 0.025}},
        {{0.06, 0.56, 0.025},
         {0.52, 0.58, 0.045},
         {0.6, 0.26, 0.08},
         {0.45, -0.01, 0.05},
         {0.03, 0.02, 0.03}}}},
      {0.32,
       {{{0.16, 1.06, 0.035},
         {0.12, 0.55, 0.07},
         {0.11, 0.08, 0.065},
         {0.2, -0.02, 0.045},
         {0.32, 0.07, 0.025}}}},
      {0.52,
       {{{0.3, 0.62, 0.03},
         {0.02, 0.58, 0.05},
         {0.0, 0.12, 0.075},
         {0.24, -0.02, 0.05},
         {0.5, 0.14, 0.04},
         {0.5, 0.52, 0.04},
         {0.3, 0.63, 0.03}}}},
      {0.52,
       {{{0.3, 0.62, 0.03},
         {0.02, 0.58, 0.05},
         {0.0, 0.12, 0.075},
         {0.24, -0.02, 0.05},
         {0.5, 0.14, 0.04},
         {0.5, 0.52, 0.04},
         {0.3, 0.63, 0.03}}}},
      {0.8,
       {{{0.04, 0.62, 0.03}, {0.05, 0.3, 0.065}, {0.05, 0.0, 0.065}},
        {{0.06, 0.38, 0.03},
         {0.12, 0.64, 0.04},
         {0.3, 0.62, 0.05},
         {0.33, 0.3, 0.065},
         {0.33, 0.0, 0.065}},
        {{0.35, 0.38, 0.03},
         {0.42, 0.64, 0.04},
         {0.6, 0.62, 0.05},
         {0.63, 0.3, 0.065},
         {0.63, 0.04, 0.06},
         {0.72, -0.02, 0.04},
         {0.8, 0.05, 0.025}}}},
  };
  return glyphs;
}

// The bouquet's tulips: their size, where the cup of one whose head is at `at` sits, and how
// far it leans outwards from the vase's mouth.
constexpr double TulipSize = 64;
Vec TulipBase(Vec at) { return at - Vec{0, 20}; }
double TulipLean(Vec at, Vec mouth) { return (at.X - mouth.X) * -0.002; }

// A bunch of flowers in a vase on a table, and the word "Bloom" brushed beside it.
Sketch Bouquet() {
  Sketch s;
  const Color stem = Rgb(60, 140, 60), leaf = Rgb(80, 170, 70);
  s.Line(Rgb(170, 120, 80), Disc{30, 26, 9}, Disc{786, 26, 9});  // the table's edge
  // Stems first, so that the flower heads lie over them. They rise from the vase's mouth: in
  // gradient layers the thicker of two overlapping curves lies higher, so a thin stem painted
  // across the vase would show on it.
  const Vec mouth{235, 246};
  struct Head {
    Vec At;
    int Kind;  // 0 daisy, 1 tulip, 2 sunflower, 3 forget-me-not
    Color Colour;
  };
  // No stem or leaf passes over a flower's centre.
  const Head heads[] = {
      {{150, 382}, 0, Rgb(250, 120, 80)},  {{245, 410}, 2, Rgb(250, 170, 30)},
      {{338, 384}, 0, Rgb(240, 130, 180)}, {{92, 300}, 1, Rgb(230, 40, 60)},
      {{410, 338}, 1, Rgb(240, 100, 170)}, {{164, 306}, 3, Rgb(90, 140, 240)},
      {{302, 314}, 3, Rgb(150, 110, 230)}, {{214, 346}, 3, Rgb(90, 140, 240)},
      {{328, 236}, 0, Rgb(255, 230, 120)},
  };
  // A stem stops under the petals of its flower, short of the centre; a daisy's and the
  // sunflower's at the tip of the petal that points down, whose tip disc is wider than the
  // stem's end and covers it at every gradient layer, since further in a thin stem's core would
  // show through the petals' outer layers.
  const double reach[] = {44, 0, 56, 0.8 * 26};
  for (const Head& h : heads) {
    const Vec start = mouth + Vec{(h.At.X - mouth.X) * 0.1, 0};
    const Vec bend = Lerp(mouth, h.At, 0.5) + Vec{(h.At.X - mouth.X) * -0.25, 0};
    if (h.Kind == 1) {
      // A tulip's stem turns up into the bottom of its cup from below.
      const Vec up = Polar(Pi / 2 + TulipLean(h.At, mouth));
      const Vec end = TulipBase(h.At) - up * (TulipSize * 0.2);
      s.Spline(stem, {Disc(start, 4), Disc(bend, 4), Disc(end - up * 30, 3.5), Disc(end, 3)});
      continue;
    }
    const Vec end = h.At - Normalized(h.At - bend) * reach[h.Kind];
    s.Spline(stem, {Disc(start, 4), Disc(bend, 4), Disc(end, 3)});
  }
  Leaf(s, {222, 262}, 3.0, 58, leaf);
  Leaf(s, {250, 266}, 0.25, 58, leaf);
  Leaf(s, {238, 268}, 1.3, 46, stem);
  // The vase: a round belly and a neck with a lip, and a ring of beads where the two meet. In
  // gradient layers a curve shows on another only where it is the relatively thicker one, so
  // the beads lie on the ends of the belly and the neck, where each bead is higher.
  // The belly stands on the table's edge without overlapping it: where two curves overlap in
  // gradient layers the table's core would cut into the belly, in flat colour the belly lies
  // over the table, and the vase would stand at two heights.
  s.Bend(Rgb(60, 110, 200), Disc{235, 70, 34}, Disc{235, 104, 80}, Disc{235, 138, 34});
  s.Spline(Rgb(60, 110, 200), {{235, 184, 22}, {235, 204, 18}, {235, 226, 26}});
  const Vec ringA{203, 163}, ringM{235, 153}, ringB{267, 163};
  constexpr int Beads = 5;
  for (int i = 0; i < Beads; ++i) {
    const double t = double(i) / (Beads - 1), u = 1 - t;
    const Vec at = ringA * (u * u) + ringM * (2 * t * u) + ringB * (t * t);
    const Color bead = i % 2 == 0 ? Rgb(250, 220, 90) : Rgb(120, 170, 240);
    s.Bend(bead, Disc(at - Vec{1, 0}, 8.5), Disc(at, 9), Disc(at + Vec{1, 0}, 8.5));
  }
  for (const Head& h : heads) {
    switch (h.Kind) {
      case 0: Flower(s, h.At, 44, 9, h.Colour, Rgb(240, 190, 40), 0.2); break;
      case 1: Tulip(s, TulipBase(h.At), TulipSize, TulipLean(h.At, mouth), h.Colour); break;
      case 2: Flower(s, h.At, 56, 12, h.Colour, Rgb(120, 70, 30), 0.0); break;
      default: Flower(s, h.At, 26, 5, h.Colour, Rgb(255, 240, 120), 0.6); break;
    }
  }
  // The word, one colour per letter.
  const Color ink[] = {Rgb(220, 50, 90), Rgb(240, 140, 30), Rgb(60, 170, 90), Rgb(40, 140, 220),
                       Rgb(140, 80, 210)};
  const double size = 104, baseline = 180;
  double x = 455;
  for (std::size_t g = 0; g < BloomGlyphs().size(); ++g) {
    const Glyph& glyph = BloomGlyphs()[g];
    for (const auto& stroke : glyph.Strokes) {
      std::vector<Disc> controls;
      for (const Disc& d : stroke)
        controls.emplace_back(x + d.X * size, baseline + d.Y * size, d.R * size);
      s.Spline(ink[g], controls);
    }
    x += (glyph.Width + 0.1) * size;
  }
  // A swash under the word.
  s.Spline(Rgb(250, 190, 60), {{470, 140, 4}, {590, 112, 10}, {690, 134, 8}, {786, 122, 3}});
  return s;
}

}  // namespace

void MakeFatCurveExamples(std::vector<DemoFile>& out) {
  out.push_back({"Demo1.enr", EngravingBytes(ToRecords(Examples()), "Demo1.enr")});

  // Twenty-four key frames per turn keep the circular paths round; four in-between steps at the
  // slide's 100 ms timer make one turn last twelve seconds, so that no disc moves more than a few
  // pixels from one tick to the next.
  constexpr int Keys = 24;
  constexpr std::uint16_t Steps = 4;
  std::vector<KeyFrame> frames;
  for (int k = 0; k < Keys; ++k)
    frames.push_back({BreathingCurves(2 * Pi * k / Keys).Circles, Steps});
  out.push_back({"Demo3.enr", EngravingBytes(ToRecords(Bouquet()), "Demo3.enr")});
  out.push_back(
      {"Demo2h.enr", EngravingBytes(ToRecords(BreathingCurves(0), frames), "Demo2h.enr")});
}

}  // namespace demodata
