// FatFit: from a shape's skeleton to a few fat curves — leaf branches pruned while the union of
// discs stays close to the shape, the rest cut into paths and each path fitted by least squares
// with Bezier fat curves of degree 1 or 2 (Prune.cpp, Paths.cpp and FatFit.cpp in turn).
//
// Internal to the converter library (its public header is FromBitmap.h); its tests use it too.
#pragma once

#include <cstdint>
#include <vector>

#include "frombitmap/Skeleton.h"

namespace engraving::frombitmap {

struct FitTolerances {
  // How far the discs of a removed branch may reach beyond the disc where it was cut.
  double Prune = 0.75;
  // How far, as the distance between two discs (|centre - centre| + |radius - radius|), a fitted
  // curve's discs may stray from the skeleton's.
  double Fit = 0.5;
};

// Fat curves over a local pool of circles; each curve lists 2 or 3 circle indexes.
struct FatCurves {
  std::vector<Disc> Circles;
  std::vector<std::vector<int>> Curves;
};

// Removes leaf branches from the skeleton while every removed disc reaches at most `tolerance`
// beyond the disc at the cut, and turns a fork of two short stubs at a wide end into one stub.
// A skeleton that is a single path keeps at least one sample step. Fills HoldsPruned.
void PruneSkeleton(SkeletonGraph& graph, double tolerance);

// Which degree a run of samples takes once its length is settled: a line wherever one fits, as
// the circles written for the aliased renderer need (it paints a quadratic laid along a straight
// run a pixel off to one side), or whichever degree strays least from the samples
// (FitClosestCurve), for a figure drawn exactly.
enum class RunDegree { LineFirst, Closest };

// Cuts the pruned skeleton into paths (straight continuations paired at junctions, or across
// a cluster of junctions close together where strokes cross; each cycle cut once) and fits each
// path with as few curves as the tolerance allows; samples that a junction's disc covers need
// not be matched. With RunDegree::Closest the curves of a path then move their split points to
// share out the room its last curve leaves, so that as many curves stray less. Curves that meet
// at a skeleton vertex or a split point share its circle.
FatCurves FitSkeleton(const SkeletonGraph& graph, double tolerance,
                      RunDegree degree = RunDegree::LineFirst);

// Fits the samples with one curve, degree 1 when that is within `tolerance`, else degree 2. The
// curve keeps the first and the last sample unless `freeStart` / `freeEnd` let the fit move them.
// `covered`, if given, marks samples that other discs of the result already cover: the curve
// need not reach them, only stay inside them. Returns false when neither degree is within
// `tolerance` with an envelope that exists everywhere; `curve` receives the last attempt anyway.
// `along`, if given, holds the samples' running distance in (x, y, r) from the first sample,
// summed sample by sample (at least one value per sample, the first 0): a caller trying ever
// longer runs from one start measures it once. `strayed`, if given, receives the curve's error
// when it fits; when it does not, the least error of a least-squares fit (on the samples a long
// run is fitted to), which tells a caller searching for the longest run how far it overshot.
bool FitOneCurve(const std::vector<Disc>& samples, double tolerance, std::vector<Disc>& curve,
                 bool freeStart = false, bool freeEnd = false,
                 const std::vector<std::uint8_t>* covered = nullptr,
                 const std::vector<double>* along = nullptr, double* strayed = nullptr);

// FitOneCurve's run fitted with whichever degree strays least from the samples: a quadratic
// where it follows them more closely than a line does, at the cost of one more circle.
bool FitClosestCurve(const std::vector<Disc>& samples, double tolerance, std::vector<Disc>& curve,
                     bool freeStart = false, bool freeEnd = false,
                     const std::vector<std::uint8_t>* covered = nullptr,
                     const std::vector<double>* along = nullptr, double* strayed = nullptr);

namespace detail {

// PruneSkeleton measuring every removed disc at every cut it tries: the reference for the
// bounds that let it skip most of them.
void PruneSkeletonReference(SkeletonGraph& graph, double tolerance);

// How far a curve's discs reach outside the samples, taken as a chain of straight fat segments
// from each sample to the next: for discs at evenly spaced parameters, the least reach beyond
// any segment (at the point of the segment nearest the disc's centre), the largest of those.
// Matching each sample to its nearest disc of the curve cannot see a curve that swells where no
// sample is matched (the middle of a bend whose parameters crowd to its ends); this does. Every
// segment for every disc: the reference for ReachesBeyond.
double ReachBeyondSamples(const std::vector<Disc>& samples, const std::vector<Disc>& curve);

// Whether ReachBeyondSamples exceeds `tolerance`, without measuring every segment: a disc is
// settled by the first segment it stays within, searched from where its parameter points.
bool ReachesBeyond(const std::vector<Disc>& samples, const std::vector<Disc>& curve,
                   double tolerance);

// The parameters of the samples' nearest points on a quadratic curve in (x, y, r) space, each
// moved from its value in T by up to three Newton steps: two samples at a time as the fit does
// it, or (`reference`) one at a time. Both give the same parameters, bit for bit.
void NearestOnQuadratic(const std::vector<Disc>& samples, const std::vector<Disc>& curve,
                        std::vector<double>& t, bool reference);

}  // namespace detail

}  // namespace engraving::frombitmap
