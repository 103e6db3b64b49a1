// FromBitmap: converts a picture into an engraving — the figure (dark pixels, or each region of
// one colour) as fat curves over a shared pool of circles.
//
// Model coordinates are the picture's pixel grid with y up: x = column, y = height - row, so
// pixel (column, row) is the unit square whose centre is (column + 1/2, height - row - 1/2).
// Rendering the result at scale 1 with the view height equal to the picture's height lays the
// engraving over the picture.
//
// This is the library's one public header. The stages it is built from (Geometry, Outline,
// Polygon, Skeleton, FatFit, Regions, Rounding) have headers of their own, internal to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "frombitmap/FatFit.h"
#include "frombitmap/Outline.h"
#include "lib/InpOutp.h"

namespace canvas {
struct Image;
}

namespace engraving::frombitmap {

struct ConvertOptions {
  // How far (pixels) the union of discs may stray from the figure's outline.
  double Tolerance = 0.75;
  // Binary mode: a pixel is figure when its luminance (0..255, over white) is below this.
  int Threshold = 128;
  // The colour ($00BBGGRR) of the figure in binary mode.
  std::uint32_t InkColor = 0x000000;
  // Colour mode: every region of one colour becomes its own figure in its colour.
  bool Colour = false;
  // Colour mode: the number of colour clusters, or 0 for the exact colours.
  int Colours = 0;
  // Figure pieces and holes of at most this many pixels are dropped (colour mode: merged into
  // the neighbouring region).
  std::int64_t Despeckle = 0;
  // Whether the circles are written for the demonstration renderer at scale 1 rather than as the
  // figure's true geometry. That renderer draws each envelope polygon's border with a one-pixel
  // pen half a pixel outside the fill and rounds every point to a pixel, so with this on the
  // circles are shifted and shrunk to land its pixels on the picture's; anything that draws the
  // file exactly (a zoom, an anti-aliased view, an SVG) then shows a figure about a pixel thinner.
  bool PenCompensation = false;
  // When the curves or circles overflow the file format, raise the tolerance this many times
  // (by half each time) before giving up.
  int MaxToleranceRaises = 4;
  // Threads that simplify and engrave shapes side by side, and split a large shape's rings and
  // paths among them; 0 for one per processor this process may run on. The engraving is the
  // same whatever the number. Each thread reserves address space it does not
  // fill (its stack and its malloc arena, about 72 MB), which counts against `ulimit -v`.
  unsigned Threads = 0;
  // A request to stop: checked while tracing, between the rings being simplified, between the
  // shapes and before every Voronoi diagram; once requested the conversion throws
  // ConvertCancelled.
  std::stop_token Stop;
};

struct ConvertStats {
  std::size_t Shapes = 0;
  std::size_t Regions = 0;         // colour mode
  std::size_t PixelPolygons = 0;   // shapes whose simplified outline was not usable
  std::size_t VoronoiRetries = 0;  // diagrams rebuilt after failing the check
  std::size_t RunFallbacks = 0;    // shapes drawn as pixel runs because no diagram passed
  double Tolerance = 0;            // the tolerance finally used
};

struct ConvertResult {
  EngravingRecords Records;
  std::vector<std::string> Warnings;
  ConvertStats Stats;
};

// Called with (work done, total work) through every phase: tracing the outlines (the first
// twentieth of the total), simplifying them (the next quarter), then engraving the shapes one
// by one. Work done never decreases; when the tolerance is raised the total grows by another
// round of the shapes; the last call has work done equal to the total. The callback may throw
// to stop the conversion: the exception reaches the caller, and nothing is leaked.
using ProgressFn = std::function<void(std::size_t, std::size_t)>;

// The outline corners (after simplification) beyond which one shape is refused: its Voronoi
// diagram takes about 1.5 kB per corner, so one shape's stays within 400 MB. Ordinary figures
// have hundreds of corners; only noise comes near this. A conversion's peak memory is then about
// 40 bytes per pixel of the picture (masks, labels and outlines) plus that one diagram.
inline constexpr std::size_t MaxShapeCorners = std::size_t{1} << 18;

// The conversion was stopped through ConvertOptions::Stop. Not a ConvertError: nothing is
// wrong with the picture.
class ConvertCancelled : public std::runtime_error {
 public:
  ConvertCancelled() : std::runtime_error("the conversion was cancelled") {}
};

// The conversion failed in a way the user must hear about.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The engraving needs more circles or curves than the file format holds, even at the last
// tolerance tried. The message says how many at which tolerance; what the user may change to
// avoid it is for the caller to say.
class TooLargeError : public ConvertError {
 public:
  // `atLeast`: the counts are those reached when the attempt was given up, not the whole.
  TooLargeError(std::size_t circles, std::size_t curves, double tolerance, bool atLeast = false);

  std::size_t Circles = 0;
  std::size_t Curves = 0;
  double Tolerance = 0;
  std::vector<std::string> Warnings;  // those given before the last attempt, raises included
};

// The picture is too intricate to convert at any tolerance: its shapes and holes need more
// curves than the file format holds (every shape takes a curve, and every hole one more to close
// the loop around it), or one shape has more than MaxShapeCorners corners. Found right after
// tracing and simplifying, before any Voronoi diagram is built.
class TooIntricateError : public ConvertError {
 public:
  using ConvertError::ConvertError;
};

// The fat curves of one shape, in model coordinates; the tolerance is split between pruning and
// fitting. `stats`, if given, counts fallbacks and retries.
FatCurves EngraveShape(const Shape& shape, double tolerance, ConvertStats* stats = nullptr);

// Fits a brush stroke, a sequence of discs along the path of the pointer, with as few fat curves
// of degree 1 and 2 as `tolerance` allows (the distance of FitOneCurve between a sample disc and
// the curve's disc). Each curve takes the longest run of samples from where the last one ended
// that one curve fits; consecutive curves share the circle at the sample where they meet, and
// the first and last circles are the stroke's first and last samples. Samples closer than a
// hundredth of the tolerance to the previous one are dropped; a stroke left with fewer than two
// samples gives no curve.
FatCurves FitStroke(const std::vector<Disc>& samples, double tolerance);

// Binary conversion of a mask (rows top-down) whose height is the picture's.
ConvertResult ConvertMask(const BitMask& mask, const ConvertOptions& options,
                          const ProgressFn& progress = {});

// Converts a picture: binary or colour mode as Options say. A picture without figure gives an
// empty engraving and a warning.
ConvertResult ConvertImage(const canvas::Image& picture, const ConvertOptions& options,
                           const ProgressFn& progress = {});

}  // namespace engraving::frombitmap
