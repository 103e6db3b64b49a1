// Strands: shading a thick figure in gradient layers by many thin curves laid along its form, as
// an engraver shades by lines.
//
// In gradient layers a thick curve shows its layers as wide rings. A strand is a thin curve laid
// over it, a fixed fraction of its radius: its own rings are about a pixel wide and read as a
// round line. Strands lie closer together than the width of their innermost layer, which is
// painted after every thicker layer of every curve, so that inside the figure only the strands'
// innermost layers show and the thick curve's rings are hidden; the thick curve still gives the
// silhouette. The shading across the figure is then the strands' colours, free to step by a few
// hundredths from strand to strand.
#pragma once

#include <vector>

#include "tools/demodata/Geometry.h"

namespace demodata {

// One strand: where it lies across the form, from -1 on the right of the axis (looking along
// it) to 1 on its left; its discs, a chain of degree-2 curves that share their end discs (the
// first disc, then each curve's middle and end disc), one or two curves to each thick curve;
// and for each disc, the control disc of the thick chain that it moves with (the end disc at a
// joint, else the thick curve's middle disc).
struct Strand {
  double U = 0;
  std::vector<Disc> Discs;
  std::vector<std::size_t> Follows;
};

// `count` strands along a chain of degree-2 thick curves that share their end discs (`chain`:
// the first disc, then each curve's middle and end disc), for painting in `layers` layers.
// Strand u lies at |u| of the way from the axis to the outline, less its own radius and a small
// inset, and follows that line by a degree-2 curve through its point halfway along each thick
// curve, or where `halves` asks by two through its points at each quarter; at a joint it turns
// on the line halfway between the two curves' directions, and at the chain's two ends its end
// discs lie on the chain's round ends at the strand's height, so that the strands cover those
// too.
std::vector<Strand> StrandsAlong(const std::vector<Disc>& chain, int count, int layers,
                                 const std::vector<bool>& halves);
// Which thick curves of the chain the strands follow with two curves: those along which one would
// stray from the line further than the inset, where the curve bends or swells steeply. A film
// keeps the choice of its first frame, so that every frame has the same curves.
std::vector<bool> StrandHalves(const std::vector<Disc>& chain, int count, int layers);
// The strands with the halves that the chain asks for.
std::vector<Strand> StrandsAlong(const std::vector<Disc>& chain, int count, int layers);

// The brightness, against the coat, of the thick curves under the strands: they show only at the
// outline, as its dark edge, in the shade of the strands that lie along it.
inline constexpr double SilhouetteShade = 0.5;

// The brightness of the strand at u for a form lit from above and in front, when u = 1 is its
// upper edge: darkest at both edges and lightest a little above the middle, as a raised cosine,
// so that neighbouring strands differ little at the edges too.
double StrandShade(double u);

// The brightness of the strand at u on a flap of skin such as an ear: dark inside, lighter only
// along its rim.
double FlapShade(double u);

}  // namespace demodata
