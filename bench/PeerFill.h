// PeerFill: anti-aliased figures (one curve at one layer: its polygons and its discs) filled by
// AntialiasedCanvas, by Cairo and by QPainter, and the coverage difference of two pictures; shared
// by the benchmarks that measure the canvas against its peers.
#pragma once

#include <vector>

#include "canvas/AntialiasedCanvas.h"
#include "canvas/Bitmap.h"
#include "canvas/Canvas.h"

namespace bench {

struct Disc {
  double X, Y, R;
};

// One figure: its colour, its closed polygons and its discs, filled as one union.
struct Figure {
  canvas::Color Colour = 0;
  std::vector<std::vector<canvas::PointF>> Polygons;
  std::vector<Disc> Discs;
};

using Painter = void (*)(canvas::Bitmap&, const std::vector<Figure>&);

// Each figure as one group on an AntialiasedCanvas swept the given way.
void PaintOurs(canvas::Bitmap& bitmap, const std::vector<Figure>& figures,
               canvas::AntialiasedCanvas::Sweep sweep = canvas::AntialiasedCanvas::Sweep::Cells);

// The peers fill one path per figure by the nonzero rule, which is a union only when every
// subpath winds the same way: each polygon is turned to a positive area on the screen, the
// orientation of Cairo's arcs and Qt's ellipses. A polygon that crosses itself at a fold keeps
// parts of the other sign, which the peers then subtract; the difference report shows it.
void Orient(std::vector<canvas::PointF>& polygon);
std::vector<Figure> Oriented(std::vector<Figure> figures);

#ifdef ENGRAVING_BENCH_CAIRO
// CAIRO_ANTIALIAS_DEFAULT, nonzero, one path per figure with its discs as arcs.
void PaintCairo(canvas::Bitmap& bitmap, const std::vector<Figure>& figures);
#endif
#ifdef ENGRAVING_BENCH_QT
// QPainter::Antialiasing, Qt::WindingFill, one path per figure with its discs as ellipses.
void PaintQt(canvas::Bitmap& bitmap, const std::vector<Figure>& figures);
#endif

struct Peer {
  const char* Name;
  Painter Paint;
};
// Cairo and QPainter, those of them that this program is built with.
std::vector<Peer> Peers();

// The mean absolute difference of the red level / 255 (the coverage, for black figures on
// `paper`), over all pixels and over the pixels that either picture paints.
struct Difference {
  double All = 0, Touched = 0;
};
Difference Compare(const canvas::Bitmap& a, const canvas::Bitmap& b, canvas::Color paper);

}  // namespace bench
