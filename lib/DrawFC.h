// DrawFC: paints engravings on a canvas — the drawing context, the view transform, the control
// skeleton, disc evaluation along a fat curve, envelope intervals, adaptive subdivision, the fill
// and the outline of one fat curve, and the passes over a whole engraving.
//
// All state lives in module-level variables (the drawing context below), and each thread has
// its own: threads paint different engravings at once without sharing anything here, while
// within one thread the operations are not reentrant. A nil engraving, curve or disc draws
// nothing. Model coordinates have y pointing up; device coordinates are 32-bit integers with y
// pointing down from the top of the surface. Evaluated discs are in view units: model units
// times ViewScale (radii also times RadiusFactor).
//
// Two forms of output. A canvas whose TakesPrecise() is false gets the integer calls, every
// point rounded by ScreenX and ScreenY. A canvas that takes the precise calls gets every shape in
// that form alone, unrounded: a view point (x, y) becomes the continuous device point
// (x, ViewHeight - y), and a disc of radius r an ellipse with both radii r. For it each curve at
// each layer is one group (its polygons and circles, painted once in the layer's colour), the
// chains follow the envelope to the canvas's PreciseFlatness() (in view units) under the same
// SubdivisionLimit (a side bending through a half turn at a radius of 1000 px takes some 220
// discs at 0.1 px, so only far larger, off-picture geometry meets the limit), the outline and
// the control polygon are pen lines and arcs, and a control disc's mark is its 2 × 2 pixel
// square filled in the pen colour with its circle as a whole pen arc.
//
// Arithmetic is in double throughout. Every input the loader can produce is handled without
// undefined behaviour, hangs or unbounded allocation: NaN and infinite coordinates, huge or
// negative radii. The chains of evaluated discs are held by value in buffers that each thread
// reuses from segment to segment.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "canvas/Canvas.h"
#include "lib/Basis.h"

namespace engraving {

// ---- Drawing context ----------------------------------------------------------------------------

// The drawing context; thread_local, as is all the state below, so each thread has its own.
extern thread_local canvas::Canvas* CurrentCanvas;  // not owned; set by the painter first
extern thread_local std::int32_t ViewHeight;        // height of the surface painted, for the y flip
extern thread_local double ViewScale;               // zoom applied to evaluated centres and radii
extern thread_local double RadiusFactor;         // fraction of the full radius of the layer painted
extern thread_local std::int32_t GradientSteps;  // layers of the first pass; 1 paints flat colour
extern thread_local bool ShowControlDiscs;       // the skeleton marks each control disc
extern thread_local bool ShowControlPolygon;     // the skeleton draws the polyline of the centres
extern thread_local bool ShowOutline;            // the outline pass draws boundaries and end arcs
extern thread_local bool ShowAxis;               // the outline pass draws the line of the centres

// Everything a caller chooses for a paint; the defaults are the values the context starts with.
struct DrawingSettings {
  canvas::Canvas* Canvas = nullptr;  // not owned
  std::int32_t Height = 0;           // ViewHeight
  double Scale = 1.0;                // ViewScale
  std::int32_t Layers = 1;           // GradientSteps
  bool ControlDiscs = false;         // ShowControlDiscs
  bool ControlPolygon = false;       // ShowControlPolygon
  bool Outline = false;              // ShowOutline
  bool Axis = false;                 // ShowAxis
};

// The drawing context for the time this object lives. When it is made, the variables its
// constructor names take their new values and RadiusFactor becomes 1, the full radius that the
// skeleton and outline passes draw at. When it ends, every variable above, RadiusFactor
// included, gets back the value it had before, also when an exception ends the scope. Contexts
// nest and end in reverse order.
class DrawingContext {
 public:
  // Takes every setting, the canvas and height included, from `settings`.
  explicit DrawingContext(const DrawingSettings& settings);
  // Points the context at `canvas`, `height` pixels high, and keeps the scale, the layers and
  // the display flags as they stand.
  DrawingContext(canvas::Canvas& canvas, std::int32_t height);
  ~DrawingContext();
  DrawingContext(const DrawingContext&) = delete;
  DrawingContext& operator=(const DrawingContext&) = delete;

 private:
  DrawingSettings Saved_;
  double SavedRadiusFactor_;
};

// A parameter interval of a fat curve in which its envelope exists; Start == End marks an end
// disc drawn alone.
struct TInterval {
  double Start = 0;
  double End = 0;
};

// The largest number of intervals ComputeEnvelopeIntervals produces for one curve.
inline constexpr std::int32_t IntervalCapacity = 3;
// The intervals of the last curve, and how many entries of the table are valid.
extern thread_local std::array<TInterval, IntervalCapacity> IntervalTable;
extern thread_local std::int32_t IntervalCount;

// Discs in the chain being subdivided; the subdivision splits only while it is below the limit.
extern thread_local std::int32_t SubdivisionCount;
inline constexpr std::int32_t SubdivisionLimit = 1000;

// Vertices of the fill's polygons, reused from polygon to polygon; it grows to the longest
// polygon met so far and keeps that capacity.
extern thread_local std::vector<canvas::Point> PolygonBuffer;

// Told how far a fill pass has come, for a progress display: after each curve it fills, the
// curves filled so far in this pass and the pass's whole count (its curves times its layers).
// Empty by default. It must not draw or change the drawing context.
extern thread_local std::function<void(std::size_t done, std::size_t total)> PaintProgress;

// A fat curve's control discs in list order from slot 0; slots past its Degree are never read.
inline constexpr std::size_t ControlDiscCapacity = 21;
using ControlDiscArray = std::array<const TDisc*, ControlDiscCapacity>;

// ---- View transform and control skeleton --------------------------------------------------------

// Device column of model x: rounded to nearest, halves to even. Values beyond the 32-bit range
// saturate to its ends; NaN is taken as 0.
std::int32_t ScreenX(double x);
// Device row of model y: ViewHeight minus y rounded as in ScreenX, saturated to the 32-bit range;
// NaN is taken as 0, so it gives ViewHeight.
std::int32_t ScreenY(double y);

// The mark of one control disc: a small square at its centre and its circle, in the pen colour.
void DrawControlDiscMark(const TDisc* disc);
// Disc marks and control polygon of one curve, as the display flags and SecondPass ask.
void DrawControlSkeleton(const TFatCurve* curve);
void ControlSkeletonPass(const TEngrave* engraving);

// ---- Disc evaluation, intervals, subdivision ----------------------------------------------------

// The curve's control discs in list order, at most ControlDiscCapacity of them.
ControlDiscArray MakeControlDiscArray(const TFatCurve* curve);

// Evaluates the disc of the fat curve at parameter t into D (a disc owning its circle): centre and
// radius in view units, the two touch points with the envelope (side 1 right of the direction of
// travel), their velocities along t and whether each moves forward. Degree 1 and 2 are the Bezier
// forms; any other degree yields an empty disc at the origin with both touch points at its centre.
void EvaluateDisc(ControlDiscArray Controls, std::int32_t Degree, TDisc* D, double t);

// Appends (start, end) to IntervalTable; a full table ignores further entries.
void AddInterval(double start, double end);
// Fills IntervalTable with the parameter intervals of [0, 1] in which the curve's envelope exists
// at the current ViewScale and RadiusFactor. A curve that cannot be drawn (degree other than 1
// or 2, or fewer discs than its degree asks) gets no interval.
void ComputeEnvelopeIntervals(const TFatCurve* curve);

// Inserts evaluated discs between a and b (neighbours in a chain, a.T < b.T) until both sides
// are flat enough or SubdivisionCount reaches SubdivisionLimit, to the integer calls' thresholds
// whatever the canvas.
void SubdivideSegment(ControlDiscArray Controls, std::int32_t Degree, TDisc* a, TDisc* b);

// ---- Fill ---------------------------------------------------------------------------------------

// FillSegment for every interval of IntervalTable, in order; for precise calls all of them in
// one group, so the curve's layer is one figure.
void FillIntervals(const TFatCurve* curve);
// Paints the part of the curve between parameters t0 and t1 in the layer's colour; for precise
// calls as one group of its own.
void FillSegment(const TFatCurve* curve, double t0, double t1);
// One Ellipse call over the disc's circle (or one PreciseEllipse), with the pen and brush as
// they stand.
void FillDisc(const TDisc* disc);
// The colour of the current layer: every channel scaled by 1 - RadiusFactor² / 2.
TColor LayerColor(TColor color);

// ---- Outline ------------------------------------------------------------------------------------

// OutlineSegment for every interval of IntervalTable, in order.
void OutlineIntervals(const TFatCurve* curve);
// Boundary lines and end arcs (ShowOutline) and the axis (ShowAxis) between t0 and t1.
void OutlineSegment(const TFatCurve* curve, double t0, double t1);
// The arc of an evaluated disc between its touch points: the cap behind the start disc
// (atEnd false) or ahead of the end disc (atEnd true).
void DrawEndArc(const TDisc* disc, bool atEnd);

// ---- Passes -------------------------------------------------------------------------------------

// One fill pass over the curves whose SecondPass equals secondPass: layers from the outermost
// down, every selected curve at each layer. The second pass paints one layer. On a canvas that
// takes outlines, a curve's layers share what its discs have in common (the centres, and the
// radii before the layer's factor), each layer's outline still made and tested on its own discs.
void PaintLayers(const TEngrave* engraving, bool secondPass);
// The gradient pass, then the second pass; leaves RadiusFactor at 1.
void PaintEngraving(const TEngrave* engraving);
// The outline of every curve at the current RadiusFactor.
void OutlinePass(const TEngrave* engraving);
// The paint of one picture, as the window's paint handlers make it: PaintEngraving, then
// ControlSkeletonPass over the filled figure, then OutlinePass when ShowOutline or ShowAxis is
// set, so the outline is drawn at full radius over both.
void PaintAllPasses(const TEngrave* engraving);

}  // namespace engraving
