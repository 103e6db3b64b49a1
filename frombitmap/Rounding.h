// Rounding: adapts a conversion's discs to how the renderer rounds, internal to the converter.
// The renderer fills a curve's envelope as a polygon through device points that name pixels and
// paints end discs as ellipses in boxes on the grid lines; these steps place the written
// circles so that what it paints lands on the picture's pixels.
#pragma once

#include <vector>

#include "frombitmap/FatFit.h"
#include "lib/InpOutp.h"

namespace engraving::frombitmap::detail {

// The circle record for a disc: shifted and shrunk for the envelope polygon when some curve
// draws an envelope through it (`envelope`), written as it is when it only ever ends curves
// drawn without one.
CircleRecord ForRenderer(const Disc& disc, bool envelope);

// Whether the renderer draws an envelope polygon for `curve` (circle indexes into `curves`), not
// just its end discs: always for a bent curve, and for a straight one unless one end disc
// holds the other.
bool DrawsEnvelope(const FatCurves& curves, const std::vector<int>& curve);

// Moves each circle where exactly one curve ends by a fraction of a pixel, to where its touch
// points round closest to the edges they should lie on, and pushes caps that point along an
// axis out to the figure's edge. `reference` tries each nudge from scratch, the slow reference
// of the search, which gives the same circles.
void NudgeForRounding(EngravingRecords& records, bool reference = false);

}  // namespace engraving::frombitmap::detail
