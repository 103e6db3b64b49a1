// Polygon: the pixel-edge rings of a shape simplified to polygons that stay within a fraction of
// a pixel of them, then scaled to integers and checked for what the Voronoi builder needs.
//
// Internal to the converter library (its public header is FromBitmap.h); its tests use it too.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "frombitmap/Outline.h"

namespace engraving::frombitmap {

// The polygon with the fewest vertices whose every edge follows a straight run of the ring (the
// run's corners lie within one pixel, in the maximum norm, of a line through its first point,
// and the run never reverses in x or in y); among those, the one whose edges deviate least from
// the ring. Each vertex is then moved, by at most half a pixel in x and in y, to where the
// least-squares lines of its two edges best meet, and edges that the ring's corners stray from
// by more than 0.6 pixel are split where it strays most. Fewer than three vertices come back only
// for rings too small to simplify, which the caller then takes as they are.
//
// With `levels` (the picture the ring was traced from, rows counted from its top as the ring's
// model y counts from its bottom), the least-squares lines are fitted through the points where
// the levels cross the threshold between each ring edge's two pixels, not through the ring's
// corners: the polygon then follows the grey picture's edges to a fraction of a pixel.
//
// With `exact` (the figure is drawn exactly, not by the aliased renderer) and no levels, an edge
// is split only where the ring's corners stray beyond the band a digitised straight line of its
// direction fills (a pixel wide along the axes, 1.41 on a diagonal), so that slanted sides keep
// long edges, and a vertex where the lines turn by 60 degrees or more may move up to a pixel, to
// the tip the staircase cuts off. Without it the bound is 0.6 pixel in every direction and the
// reach half a pixel, as the aliased renderer's compensation was tuned for.
std::vector<Point> SimplifyRing(const Ring& ring, const GreyLevels* levels = nullptr,
                                bool exact = false);

// Integer rings for the Voronoi builder: model coordinates times Scale.
using IRing = std::vector<IPoint>;

// Model units to integer units: fine enough that rounding moves a vertex by 1/512 pixel, small
// enough that 65535 pixels times Scale, and differences of such, fit in 32 bits.
constexpr double Scale = 256;

// True when no two edges of the rings meet except successive edges of one ring at their shared
// vertex (and those do not fold back on each other), every ring has three or more distinct
// vertices, and outer rings (the first) keep counter-clockwise and holes clockwise orientation.
bool IsSimpleSet(const std::vector<IRing>& rings);

// The rings of a shape as valid integer polygons: the simplified polygons when they are valid,
// otherwise the pixel-edge rings themselves (only their corners, the pinches opened slightly).
// Sets `simplified` to whether the simplified polygons were used. `ringDone`, if given, is
// called with each ring's number of points once it is simplified, and with 0 between the
// rounds that mend clashing edges (it may throw to stop).
// `levels` and `exact` as for SimplifyRing.
std::vector<IRing> ShapePolygons(const Shape& shape, bool* simplified = nullptr,
                                 const std::function<void(std::size_t)>& ringDone = {},
                                 const GreyLevels* levels = nullptr, bool exact = false);

namespace detail {

// For each point i of a ring, how many steps the run from it stays straight in SimplifyRing's
// sense. Near-linear in the ring's length: each straight stretch of a run is taken at once.
std::vector<int> StraightRuns(const std::vector<IPoint>& ring);

// The same, one point after the other: the reference the fast version is checked against.
std::vector<int> StraightRunsReference(const std::vector<IPoint>& ring);

}  // namespace detail

}  // namespace engraving::frombitmap
