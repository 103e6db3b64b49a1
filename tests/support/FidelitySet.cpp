/*
 * Builds test pictures from vector scenes. Helper functions turn shapes and font outlines into
 * closed rings of straight chords, and the scene functions group the rings into coloured layers.
 * MakePicture rasterises each layer at four times the size, works out how much of it stays visible
 * under the layers above, and derives from those weights the 4× labels, the 1× labels and the two
 * input images. FidelityCases holds the scene functions as callables, so a scene is built, and its
 * font looked up, when Make is called. Rings must be wound consistently, figures one way and holes
 * the other, because filling uses the nonzero rule.
 */
#include "tests/support/FidelitySet.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <random>

namespace engraving::testing {

namespace {

constexpr double Pi = std::numbers::pi;
// How far (1× pixels) a flattened arc or glyph curve may stray from the true one: a fiftieth of
// a 4× pixel, far below anything the measures can see.
constexpr double Flatness = 0.005;

// ---- rasterising
// ---------------------------------------------------------------------------------

struct Edge {
  // One non-horizontal ring side in grid pixels, stored from its upper end: XTop is its x at Top,
  // and Slope the change of x per unit of y. Horizontal sides never get here, so Slope is finite.
  double Top, Bottom, XTop, Slope;
  // 1 when the ring runs down this side, -1 when it runs up; the sum of these along a row is the
  // winding number.
  int Dir;
};

// Adds w times the part of [a, b) within [0, cells.size()) to the cells.
void AddSpan(std::vector<double>& cells, double a, double b, double w) {
  // Clipping here lets shapes run past the picture's left or right border. After it both ends are
  // non-negative, so the int conversions below round down.
  a = std::max(a, 0.0);
  b = std::min(b, double(cells.size()));
  if (b <= a) return;
  const int ia = int(a), ib = int(b);
  if (ia == ib) {
    cells[std::size_t(ia)] += w * (b - a);
    return;
  }
  // The first and last cells get the covered fraction, those between get w whole. With a = 1.25, b
  // = 3.5 and w = 0.25, cell 1 gets 0.1875, cell 2 gets 0.25 and cell 3 gets 0.125, together 0.25
  // × 2.25.
  cells[std::size_t(ia)] += w * (ia + 1 - a);
  for (int i = ia + 1; i < ib; ++i) cells[std::size_t(i)] += w;
  // When b equals the number of cells there is no cell ib, and nothing of the span is left to add.
  if (ib < int(cells.size())) cells[std::size_t(ib)] += w * (b - ib);
}

// The shoelace sum over the closed ring. As y points down, a positive result means the ring runs
// clockwise on the screen.
double SignedArea(const SceneRing& ring) {
  double a = 0;
  for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
    const ScenePoint p = ring[i], q = ring[(i + 1) % n];
    a += p.X * q.Y - q.X * p.Y;
  }
  return a / 2;
}

// The ring turned so that its signed area has the sign asked: the figure's rings one way, its
// holes the other, so that the nonzero rule unites overlapping figures and cuts the holes.
SceneRing Oriented(SceneRing ring, bool figure) {
  // Figures end up with positive area, holes with negative. A hole must lie inside a figure, where
  // the windings 1 and -1 cancel; outside one it would have winding -1, and the nonzero rule would
  // paint it.
  if ((SignedArea(ring) > 0) != figure) std::reverse(ring.begin(), ring.end());
  return ring;
}

// Chords per arc of angle `sweep` at radius r within Flatness.
int ArcChords(double r, double sweep) {
  // A chord spanning the angle s strays r(1 - cos(s/2)) from its arc; setting that to Flatness
  // gives the step. At r = 100 the step is about 0.02, so a full circle takes 315 chords. The
  // inner max keeps a tiny or zero radius from dividing by zero or leaving the range of acos.
  const double step = 2 * std::acos(std::max(-1.0, 1 - Flatness / std::max(r, Flatness)));
  return std::max(2, int(std::ceil(std::abs(sweep) / step)));
}

// Appends the arc of the circle (cx, cy, r) from angle a0 to a1, both ends included.
void AppendArc(SceneRing& ring, double cx, double cy, double r, double a0, double a1) {
  const int n = ArcChords(r, a1 - a0);
  for (int i = 0; i <= n; ++i) {
    const double a = a0 + (a1 - a0) * i / n;
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
}

// ---- shapes ------------------------------------------------------------------------------------

SceneRing Circle(double cx, double cy, double r, bool figure = true) {
  SceneRing ring;
  AppendArc(ring, cx, cy, r, 0, 2 * Pi);
  // The arc includes both ends, and at a full turn the last point falls on the first, so it is
  // dropped; rings close implicitly.
  ring.pop_back();
  return Oriented(std::move(ring), figure);
}

SceneRing Polygon(std::vector<ScenePoint> points, bool figure = true) {
  return Oriented(std::move(points), figure);
}

// A gear: `teeth` flat-topped teeth with straight flanks, every corner sharp; each pitch is
// 40% root arc, 10% rising flank, 40% tip arc, 10% falling flank.
SceneRing Gear(double cx, double cy, double root, double tip, int teeth, double turn) {
  SceneRing ring;
  const double pitch = 2 * Pi / teeth;
  for (int i = 0; i < teeth; ++i) {
    const double a = turn + i * pitch;
    // The flanks are not drawn explicitly: each is the straight side joining the end of one arc to
    // the start of the next, including the last tooth back to the first. With 18 teeth the pitch
    // is 20 degrees: 8 of root, 2 of flank, 8 of tip, 2 of flank.
    AppendArc(ring, cx, cy, root, a, a + 0.4 * pitch);
    AppendArc(ring, cx, cy, tip, a + 0.5 * pitch, a + 0.9 * pitch);
  }
  return Oriented(std::move(ring), true);
}

SceneRing Star(double cx, double cy, double outer, double inner, int points, double turn) {
  SceneRing ring;
  for (int i = 0; i < 2 * points; ++i) {
    // Vertices alternate between the outer and inner radius, half a point's pitch apart; a
    // five-pointed star has ten, 36 degrees apart. A turn of -Pi / 2 puts the first tip at the
    // top, as y points down.
    const double a = turn + i * Pi / points, r = i % 2 == 0 ? outer : inner;
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return Oriented(std::move(ring), true);
}

// A straight stroke `width` wide from a to b, with round caps or flat (cut square at the ends).
SceneRing Stroke(ScenePoint a, ScenePoint b, double width, bool round) {
  // The ends a and b must differ, since len divides below. (dx, dy) is the unit direction and
  // (-dy, dx) its normal.
  const double h = width / 2, len = std::hypot(b.X - a.X, b.Y - a.Y);
  const double dx = (b.X - a.X) / len, dy = (b.Y - a.Y) / len;
  SceneRing ring;
  if (round) {
    const double along = std::atan2(dy, dx);
    // Half a circle round b, then half a circle round a; the two long sides are the chords that
    // join the arcs.
    AppendArc(ring, b.X, b.Y, h, along - Pi / 2, along + Pi / 2);
    AppendArc(ring, a.X, a.Y, h, along + Pi / 2, along + 3 * Pi / 2);
  } else {
    ring = {{a.X + dy * h, a.Y - dx * h},
            {b.X + dy * h, b.Y - dx * h},
            {b.X - dy * h, b.Y + dx * h},
            {a.X - dy * h, a.Y + dx * h}};
  }
  return Oriented(std::move(ring), true);
}

// A round-capped stroke along the quadratic Bezier p0, p1, p2: round strokes along its chords,
// enough of them that the chords stay within Flatness of the curve.
void CurvedStroke(std::vector<SceneRing>& rings, ScenePoint p0, ScenePoint p1, ScenePoint p2,
                  double width) {
  // A quadratic cut into n equal steps of t strays at most dd / (4n²) from its chords, where dd is
  // the length of p0 - 2 p1 + p2. Solving for Flatness gives n: dd = 1 pixel needs 8 chords. A
  // straight, evenly spaced curve has dd = 0 and still gets one.
  const double dd = std::hypot(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y);
  const int n = std::max(1, int(std::ceil(std::sqrt(dd / (4 * Flatness)))));
  auto at = [&](double t) {
    const double u = 1 - t;
    return ScenePoint{u * u * p0.X + 2 * u * t * p1.X + t * t * p2.X,
                      u * u * p0.Y + 2 * u * t * p1.Y + t * t * p2.Y};
  };
  for (int i = 0; i < n; ++i)
    rings.push_back(Stroke(at(double(i) / n), at(double(i + 1) / n), width, true));
}

// ---- glyphs ------------------------------------------------------------------------------------

// Collects a FreeType outline (font units, y up) as rings in pixels, y down, shifted by Pen.
struct GlyphSink {
  // Not owned; the vector must outlive the decomposition that fills it.
  std::vector<SceneRing>* Rings;
  double Scale;  // pixels per font unit
  double Pen;    // font units
  // The current point, already mapped to pixels. FreeType passes a curve's control and end points
  // but not its start, so every callback must leave its end point here.
  ScenePoint Last{0, 0};

  // Pen is added before scaling, so advances and kerning accumulate unrounded in font units. Glyph
  // parts above the baseline get negative y until TextScene shifts the rings.
  ScenePoint Map(const FT_Vector* v) const {
    return {(Pen + double(v->x)) * Scale, -double(v->y) * Scale};
  }
};

// Starts a new ring for a contour; the other callbacks append to the last ring, so they rely on
// this having run first. Returning 0 tells FreeType to continue.
int MoveTo(const FT_Vector* to, void* user) {
  auto* s = static_cast<GlyphSink*>(user);
  s->Last = s->Map(to);
  s->Rings->push_back({s->Last});
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  auto* s = static_cast<GlyphSink*>(user);
  s->Last = s->Map(to);
  s->Rings->back().push_back(s->Last);
  return 0;
}

// Flattens with the same chord count as CurvedStroke. The loop starts at 1 because the start point
// is already in the ring.
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* s = static_cast<GlyphSink*>(user);
  const ScenePoint p0 = s->Last, p1 = s->Map(control), p2 = s->Map(to);
  const double dd = std::hypot(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y);
  const int n = std::max(1, int(std::ceil(std::sqrt(dd / (4 * Flatness)))));
  for (int i = 1; i <= n; ++i) {
    const double t = double(i) / n, u = 1 - t;
    s->Rings->back().push_back({u * u * p0.X + 2 * u * t * p1.X + t * t * p2.X,
                                u * u * p0.Y + 2 * u * t * p1.Y + t * t * p2.Y});
  }
  s->Last = p2;
  return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<GlyphSink*>(user);
  const ScenePoint p0 = s->Last, p1 = s->Map(c1), p2 = s->Map(c2), p3 = s->Map(to);
  const double dd = std::max(std::hypot(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y),
                             std::hypot(p1.X - 2 * p2.X + p3.X, p1.Y - 2 * p2.Y + p3.Y));
  // For a cubic the second derivative is at most 6 dd, with dd the larger of the two second
  // differences, so n chords stray at most 0.75 dd / n². With dd = 1 pixel that takes 13 chords.
  const int n = std::max(1, int(std::ceil(std::sqrt(0.75 * dd / Flatness))));
  for (int i = 1; i <= n; ++i) {
    const double t = double(i) / n, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
    s->Rings->back().push_back(
        {a * p0.X + b * p1.X + c * p2.X + e * p3.X, a * p0.Y + b * p1.Y + c * p2.Y + e * p3.Y});
  }
  s->Last = p3;
  return 0;
}

// The text set in the font at `pixels` per em (unhinted outlines, kerning applied), in black,
// with a margin of `margin` pixels all round.
Scene TextScene(const std::string& fontFile, const std::string& package, const std::string& text,
                double pixels, int margin) {
  const std::string path = FindFont(fontFile);
  if (path.empty())
    throw FontMissing(fontFile + " is not installed (Debian package " + package + ")");
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType does not start");
  std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> libraryOwner(library,
                                                                            FT_Done_FreeType);
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
    throw std::runtime_error(path + ": FreeType cannot read the font");
  // Declared after the library's owner so that it is destroyed first: the face has to be released
  // while its library still exists, also when an exception leaves the function.
  std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> faceOwner(face, FT_Done_Face);

  // The contours are kept as the font winds them, without Oriented. Flipping y reverses all of
  // them alike, so counters still run against their outer contours.
  std::vector<SceneRing> rings;
  GlyphSink sink{&rings, pixels / face->units_per_EM, 0};
  const FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  FT_UInt previous = 0;
  for (const char ch : text) {
    // Each byte is taken as one character code, so the text should be ASCII. The cast keeps a
    // negative char from becoming a huge code.
    const FT_UInt glyph = FT_Get_Char_Index(face, FT_ULong(static_cast<unsigned char>(ch)));
    // Glyph index 0 stands both for the start of the text and for a character the font lacks;
    // neither is kerned with what follows. The unscaled mode gives kerning in font units, the unit
    // of Pen.
    if (previous != 0 && FT_HAS_KERNING(face)) {
      FT_Vector kern;
      if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &kern) == 0)
        sink.Pen += double(kern.x);
    }
    // Without scaling, the outline and the advance both arrive in font units, as GlyphSink
    // expects.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
      throw std::runtime_error(path + ": FreeType cannot load a glyph");
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
    sink.Pen += double(face->glyph->advance.x);
    previous = glyph;
  }
  // The text must yield at least one outline point, or these starting values would reach the size
  // computed below.
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const SceneRing& r : rings)
    for (const ScenePoint& p : r) {
      minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
      minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
    }
  // The shift is a whole number of pixels, so the glyphs keep their position relative to the pixel
  // grid and hence their edge levels. With minX = 2.3 and margin 6 the shift is 4 and the leftmost
  // point lands at 6.3.
  const double dx = margin - std::floor(minX), dy = margin - std::floor(minY);
  for (SceneRing& r : rings)
    for (ScenePoint& p : r) p = {p.X + dx, p.Y + dy};
  Scene scene;
  scene.Width = int(std::ceil(maxX + dx)) + margin;
  scene.Height = int(std::ceil(maxY + dy)) + margin;
  scene.Layers.push_back({0x000000, std::move(rings)});
  return scene;
}

// ---- the drawings ------------------------------------------------------------------------------

Scene GearScene() {
  Scene s{220, 220, {{0x000000, {}}}};
  auto& rings = s.Layers[0].Rings;
  rings.push_back(Gear(110, 110, 82, 100, 18, 0.1));
  rings.push_back(Circle(110, 110, 22, false));
  for (int i = 0; i < 5; ++i) {  // windows between hub and rim, each a sharp-cornered sector
    const double a0 = 0.3 + i * 2 * Pi / 5, a1 = a0 + 2 * Pi / 5 - 0.35;
    SceneRing window;
    // Out along the outer arc and back along the inner one; the joining chords are the window's
    // straight sides. Radii 34 to 66 keep the windows clear of the hub hole at 22 and inside the
    // root circle at 82, as cutting holes requires.
    AppendArc(window, 110, 110, 66, a0, a1);
    AppendArc(window, 110, 110, 34, a1, a0);
    rings.push_back(Oriented(std::move(window), false));
  }
  return s;
}

Scene StarScene() {
  Scene s{300, 150, {{0x000000, {}}}};
  auto& rings = s.Layers[0].Rings;
  rings.push_back(Star(75, 78, 62, 25, 5, -Pi / 2));
  rings.push_back(Star(190, 75, 60, 18, 8, 0.2));
  rings.push_back(Star(268, 40, 26, 6, 4, 0.5));
  return s;
}

// Widths 1.5 to 12 pixels, flat-cut and round-capped, at several slopes.
Scene StraightStrokeScene() {
  Scene s{330, 200, {{0x000000, {}}}};
  auto& rings = s.Layers[0].Rings;
  const double widths[] = {1.5, 2, 2.5, 3, 4, 5, 6, 8, 10, 12};
  for (int i = 0; i < 10; ++i) {
    // Over four strokes the lean and the caps go through all their combinations: upright round,
    // leaning round, upright flat, leaning flat.
    const double x = 24 + i * 30, lean = i % 2 == 0 ? 0 : 14;
    rings.push_back(Stroke({x, 14}, {x + lean, 84}, widths[i], i % 4 < 2));
  }
  for (int i = 0; i < 5; ++i) {
    // Takes every second width (2, 3, 5, 8, 12); the drop over the stroke's length runs from -6.6
    // to 6.6 pixels, the middle one being level.
    const double w = widths[2 * i + 1], y = 108 + i * 18;
    rings.push_back(Stroke({16, y}, {300, y + (i - 2) * 3.3}, w, i % 2 == 1));
  }
  return s;
}

Scene CurvedStrokeScene() {
  Scene s{320, 220, {{0x000000, {}}}};
  auto& rings = s.Layers[0].Rings;
  const double widths[] = {1.5, 2, 3, 4.5, 6, 8, 12};
  for (int i = 0; i < 7; ++i) {
    // The control point lies outside the picture for the first stroke, at y = -12, but the curve
    // does not reach it: with ends at 32 and 34 its middle is at (32 - 24 + 34) / 4 = 10.5.
    const double w = widths[i], y = 22 + i * 27.5;
    CurvedStroke(rings, {18, y + 10}, {160, y - 34 + i * 3}, {302, y + 12}, w);
  }
  CurvedStroke(rings, {40, 205}, {160, 120}, {290, 210}, 2.5);  // crosses the lower strokes
  return s;
}

// Regions of four colours, each touching its neighbours: a panel, a disc on it, a star on the
// disc, and a shirt over trousers as in the demonstration's man. Every lower region extends
// under the upper one it touches.
Scene NestedColourScene() {
  Scene s{240, 200, {}};
  // The order of the layers is the painting order and also fixes the labels: the panel becomes 1,
  // the disc 2, and so on.
  s.Layers.push_back({0x2040C0, {Polygon({{12, 12}, {228, 12}, {228, 120}, {12, 120}})}});
  s.Layers.push_back({0xC06020, {Circle(86, 66, 46)}});
  s.Layers.push_back({0x30C0E0, {Star(86, 66, 40, 16, 5, -Pi / 2)}});
  s.Layers.push_back({0x206020, {Polygon({{150, 100}, {214, 110}, {206, 190}, {140, 186}})}});
  s.Layers.push_back({0x8080E0, {Polygon({{136, 40}, {222, 46}, {216, 124}, {146, 128}})}});
  return s;
}

// Tiles of one colour on a panel of another, turned by 15 degrees, meeting at their corners.
Scene CheckerColourScene() {
  Scene s{200, 200, {}};
  const double c = std::cos(Pi / 12), sn = std::sin(Pi / 12), side = 24;
  // Maps tile units, counted from the centre of the picture, to turned pixel positions. Panel and
  // tiles share it, so their outer edges coincide. The panel's corners lie about 102 pixels from
  // the centre, at angles where they still fit the 200 × 200 picture.
  auto map = [&](double u, double v) {
    return ScenePoint{100 + (u * c - v * sn) * side, 100 + (u * sn + v * c) * side};
  };
  s.Layers.push_back({0x404040, {Polygon({map(-3, -3), map(3, -3), map(3, 3), map(-3, 3)})}});
  SceneLayer tiles{0x20A0F0, {}};
  for (int i = -3; i < 3; ++i)
    for (int j = -3; j < 3; ++j)
      if ((i + j) % 2 == 0)
        tiles.Rings.push_back(
            Polygon({map(i, j), map(i + 1, j), map(i + 1, j + 1), map(i, j + 1)}));
  s.Layers.push_back(std::move(tiles));
  return s;
}

// Seeded strokes of 1.5 to 12 pixels, straight and curved, among gears and stars: the speed
// picture, with the outline length of a page of artwork.
Scene LargeScene() {
  Scene s{1000, 1000, {{0x000000, {}}}};
  auto& rings = s.Layers[0].Rings;
  std::mt19937 random(5);
  // Scales the generator's 32-bit output by 2^32 instead of using a standard distribution, whose
  // results differ between libraries. The numbers are drawn in a fixed order, so adding, removing
  // or moving a call changes every stroke after it.
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (random() / 4294967296.0); };
  for (int i = 0; i < 6; ++i)
    rings.push_back(Gear(170 + (i % 3) * 330, 250 + (i / 3) * 500, 60, 75, 14 + i, i * 0.3));
  for (int i = 0; i < 4; ++i)
    rings.push_back(Star(330 + (i % 2) * 330, 250 + (i / 2) * 500, 70, 22, 5 + i, i));
  constexpr int Strokes = 120;
  for (int i = 0; i < Strokes; ++i) {
    const double w = uniform(1.5, 12);
    const ScenePoint a{uniform(20, 980), uniform(20, 980)};
    // Endpoints stay 20 pixels from the border, more than the largest half-width of 6. The control
    // point below is not clamped, so a curve may pass the border, where the rasteriser clips it.
    const ScenePoint b{std::clamp(a.X + uniform(-250, 250), 20.0, 980.0),
                       std::clamp(a.Y + uniform(-250, 250), 20.0, 980.0)};
    if (i % 2 == 0) {
      rings.push_back(Stroke(a, b, w, i % 4 == 0));
    } else {
      const ScenePoint m{(a.X + b.X) / 2 + uniform(-80, 80), (a.Y + b.Y) / 2 + uniform(-80, 80)};
      CurvedStroke(rings, a, m, b, w);
    }
  }
  return s;
}

}  // namespace

CoverageGrid RasteriseLayer(const SceneLayer& layer, int width, int height, int scale) {
  std::vector<Edge> edges;
  for (const SceneRing& ring : layer.Rings)
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
      const double x0 = ring[i].X * scale, y0 = ring[i].Y * scale;
      const double x1 = ring[(i + 1) % n].X * scale, y1 = ring[(i + 1) % n].Y * scale;
      // This also drops the zero-length side of a ring that repeats a point, and keeps the slope
      // below from dividing by zero.
      if (y0 == y1) continue;  // crosses no sample row
      const bool down = y1 > y0;
      const double top = down ? y0 : y1, xTop = down ? x0 : x1;
      edges.push_back({top, down ? y1 : y0, xTop, (x1 - x0) / (y1 - y0), down ? 1 : -1});
    }
  // Sorted by top so that `next` passes over the edges once as the rows go down. The active list
  // points into this vector, which must not change from here on.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.Top < b.Top; });
  constexpr int Rows = 4;  // sample rows per pixel
  CoverageGrid grid(width, height);
  std::vector<double> cells(static_cast<std::size_t>(width));
  std::vector<const Edge*> active;
  std::vector<std::pair<double, int>> crossings;
  std::size_t next = 0;
  for (int j = 0; j < height; ++j) {
    std::fill(cells.begin(), cells.end(), 0.0);
    for (int k = 0; k < Rows; ++k) {
      // The rows lie at 0.125, 0.375, 0.625 and 0.875 of the pixel. An edge counts for Top <= y <
      // Bottom, so a vertex exactly on a row, shared by two sides running the same way, is counted
      // once.
      const double y = j + (k + 0.5) / Rows;
      while (next < edges.size() && edges[next].Top <= y) active.push_back(&edges[next++]);
      std::erase_if(active, [&](const Edge* e) { return e->Bottom <= y; });
      crossings.clear();
      for (const Edge* e : active)
        if (e->Top <= y) crossings.push_back({e->XTop + (y - e->Top) * e->Slope, e->Dir});
      // Crossings at the same x may come in either order: the covered length is the same, as any
      // span between them is empty.
      std::sort(crossings.begin(), crossings.end());
      int winding = 0;
      for (std::size_t c = 0; c < crossings.size(); ++c) {
        const int before = winding;
        winding += crossings[c].second;
        // A span runs from where the winding leaves zero to where it returns. Crossings at 10 and
        // 20 going one way and 30 and 40 the other give one span from 10 to 40, so overlapping
        // shapes are not counted twice.
        if (before == 0 && winding != 0) {
          std::size_t e = c + 1;
          for (int w = winding; e < crossings.size(); ++e) {
            w += crossings[e].second;
            if (w == 0) break;
          }
          const double end = e < crossings.size() ? crossings[e].first : double(width);
          AddSpan(cells, crossings[c].first, end, 1.0 / Rows);
          // The scan resumes after the closing crossing, where the winding is zero again.
          winding = 0;
          c = e;
        }
      }
    }
    // Rounding in the partial spans could push a full pixel slightly above 1, which would make the
    // 1 - coverage of MakePicture negative.
    for (int i = 0; i < width; ++i) grid.At(i, j) = float(std::min(1.0, cells[std::size_t(i)]));
  }
  return grid;
}

CoverageGrid BoxAverage(const CoverageGrid& grid, int factor) {
  CoverageGrid out(grid.Width / factor, grid.Height / factor);
  for (int y = 0; y < out.Height; ++y)
    for (int x = 0; x < out.Width; ++x) {
      double sum = 0;
      for (int dy = 0; dy < factor; ++dy)
        for (int dx = 0; dx < factor; ++dx) sum += grid(x * factor + dx, y * factor + dy);
      out.At(x, y) = float(sum / (factor * factor));
    }
  return out;
}

FidelityPicture MakePicture(const std::string& name, const Scene& scene) {
  FidelityPicture p;
  p.Name = name;
  p.Width = scene.Width;
  p.Height = scene.Height;
  // The palette index equals the label: 0 is white, k the k-th layer.
  p.Palette.push_back(0xFFFFFF);
  for (const SceneLayer& l : scene.Layers) p.Palette.push_back(l.Colour);
  const int w4 = scene.Width * FidelityScale, h4 = scene.Height * FidelityScale;
  const std::size_t layers = scene.Layers.size();
  // The visible weights of the layers, overwriting their coverage from the top layer down.
  std::vector<CoverageGrid> weights;
  for (const SceneLayer& l : scene.Layers)
    weights.push_back(RasteriseLayer(l, w4, h4, FidelityScale));
  {
    // What the layers handled so far let through, per pixel. If the top layer covers 0.25 and the
    // one below all of the pixel, they get 0.25 and 0.75, and nothing is left for lower layers.
    // The coverage must be read before its slot is overwritten.
    CoverageGrid remaining(w4, h4, 1.0f);
    for (std::size_t k = layers; k-- > 0;)
      for (std::size_t i = 0; i < remaining.Values.size(); ++i) {
        const float c = weights[k].Values[i];
        weights[k].Values[i] = c * remaining.Values[i];
        remaining.Values[i] *= 1 - c;
      }
  }
  // The label of largest weight, the background's being what the layers leave; first wins.
  auto label = [&](auto weightOf) {
    // Starts from the background's weight, and a layer must exceed it strictly. Weights 0.4 and
    // 0.35 leave 0.25 for white, so the first layer wins; a single layer at exactly 0.5 stays
    // background. Labels are bytes, which limits a scene to 255 layers.
    double best = 1;
    for (std::size_t k = 0; k < layers; ++k) best -= weightOf(k);
    std::uint8_t chosen = 0;
    for (std::size_t k = 0; k < layers; ++k)
      if (const double v = weightOf(k); v > best) best = v, chosen = std::uint8_t(k + 1);
    return chosen;
  };
  p.Truth = LabelGrid(w4, h4);
  for (std::size_t i = 0; i < p.Truth.Values.size(); ++i)
    p.Truth.Values[i] = label([&](std::size_t k) { return double(weights[k].Values[i]); });

  std::vector<CoverageGrid> averaged;
  // The visible weights are averaged, not the coverages. If two layers cover the same half of a 1×
  // pixel, the lower is hidden and its weight is 0, whereas multiplying averaged coverages would
  // give it 0.25.
  for (const CoverageGrid& g : weights) averaged.push_back(BoxAverage(g, FidelityScale));
  // Frees the 4× grids, 16 floats per picture pixel and layer, before the images are allocated.
  weights.clear();
  p.Truth1 = LabelGrid(p.Width, p.Height);
  for (canvas::Image* image : {&p.Grey, &p.Thresholded}) {
    image->Width = p.Width;
    image->Height = p.Height;
    // Also sets alpha to opaque; the loop below writes only the three colour channels.
    image->Rgba.assign(std::size_t(p.Width) * std::size_t(p.Height) * 4, 255);
  }
  for (std::size_t i = 0; i < p.Truth1.Values.size(); ++i) {
    const std::uint8_t l = label([&](std::size_t k) { return double(averaged[k].Values[i]); });
    p.Truth1.Values[i] = l;
    for (int channel = 0; channel < 3; ++channel) {
      // Colours hold red in the lowest byte, so channel 0, 1, 2 reads red, green, blue, the order
      // of the image's bytes.
      const int shift = 8 * channel;
      // Starts from white and moves towards each layer's colour by its weight, which accounts for
      // the background without computing its weight. Black at weight 0.25 gives 191.25, stored as
      // 191; at 0.5 it gives 127.5, stored as 128.
      double v = 255;
      for (std::size_t k = 0; k < layers; ++k)
        v += averaged[k].Values[i] * (double((p.Palette[k + 1] >> shift) & 0xFF) - 255);
      p.Grey.Rgba[i * 4 + std::size_t(channel)] =
          std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
      p.Thresholded.Rgba[i * 4 + std::size_t(channel)] =
          std::uint8_t((p.Palette[l] >> shift) & 0xFF);
    }
  }
  return p;
}

std::string FindFont(const std::string& fileName) {
  // Remembers failed searches too, so a font installed while the program runs is not noticed. The
  // map has no lock, so calls must not overlap.
  static std::map<std::string, std::string> found;
  if (const auto f = found.find(fileName); f != found.end()) return f->second;
  std::string path;
  for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
    // With an error code a missing or unreadable folder ends the search of that root instead of
    // throwing, and the next root is tried.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
      if (it->path().filename() == fileName) {
        path = it->path().string();
        break;
      }
    if (!path.empty()) break;
  }
  return found[fileName] = path;
}

const std::vector<FidelityCase>& FidelityCases() {
  static const std::vector<FidelityCase> cases = [] {
    auto text = [](const char* font, const char* package, const char* words, double px) {
      // Captures by value because the parameters are gone when the scene is made; the pointers
      // stay valid as they refer to string literals.
      return [=] { return TextScene(font, package, words, px, 6); };
    };
    const char* sans = "DejaVuSans.ttf";
    const char* light = "DejaVuSans-ExtraLight.ttf";
    const char* serif = "LiberationSerif-Regular.ttf";
    return std::vector<FidelityCase>{
        {"DejaVu Sans 40 px", false, text(sans, "fonts-dejavu-core", "Fidelity", 40)},
        {"DejaVu Sans 24 px", false, text(sans, "fonts-dejavu-core", "Quartz glyphs", 24)},
        {"DejaVu Sans ExtraLight 110 px", false, text(light, "fonts-dejavu-extra", "thin", 110)},
        {"Liberation Serif 64 px", false, text(serif, "fonts-liberation", "Serifs", 64)},
        {"Liberation Serif 30 px", false, text(serif, "fonts-liberation", "Hamburgefonstiv", 30)},
        {"gear", false, GearScene},
        {"stars", false, StarScene},
        {"straight strokes", false, StraightStrokeScene},
        {"curved strokes", false, CurvedStrokeScene},
        {"nested colours", false, NestedColourScene},
        {"tilted checkerboard", false, CheckerColourScene},
        {"large 1000x1000", true, LargeScene},
    };
  }();
  return cases;
}

}  // namespace engraving::testing
