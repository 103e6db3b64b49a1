#include "frombitmap/FromBitmap.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "canvas/BitmapFile.h"
#include "frombitmap/Polygon.h"
#include "frombitmap/Regions.h"
#include "frombitmap/Rounding.h"
#include "frombitmap/Skeleton.h"

namespace engraving::frombitmap {

namespace {

// The skeleton's discs lie inside the simplified outline, which itself wavers by up to half a
// pixel around the true edge, so pruning and fitting lose figure more often than they add it.
// Every disc is therefore grown by GrowShare of the tolerance at the end, and pruning may lose
// that much more: the union then strays outwards by at most GrowShare plus FitShare of the
// tolerance, and inwards by at most PruneShare of it, at pruned tips only. Pruning takes more
// than the whole tolerance because a large smooth blob's polygon vertices stand out from the
// discs by just over it, and a branch kept for each would cost a curve. A loose fit with little
// growth needs fewer curves than a tight fit with more growth, at the same agreement.
constexpr double PruneShare = 1.15;
constexpr double GrowShare = 0.15;
constexpr double FitShare = 0.8;

// The shape as one fat line per row run of pixels, radius half a pixel: a fallback for shapes
// whose skeleton could not be built.
FatCurves RunCurves(const Shape& shape) {
  std::map<std::int32_t, std::vector<std::int32_t>> crossings;  // row (model y of bottom) -> x
  auto collect = [&](const Ring& ring) {
    const auto& p = ring.Points;
    for (std::size_t i = 0, n = p.size(); i < n; ++i) {
      const IPoint a = p[i], b = p[(i + 1) % n];
      if (a.X == b.X) crossings[std::min(a.Y, b.Y)].push_back(a.X);
    }
  };
  collect(shape.Outer);
  for (const Ring& h : shape.Holes) collect(h);
  FatCurves out;
  for (auto& [y, xs] : crossings) {
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      const double cy = y + 0.5;
      // Centres a quarter pixel in from the run's ends keep a one-pixel run a true curve.
      const double x0 = xs[i] + std::min(0.5, 0.25 * (xs[i + 1] - xs[i]));
      const double x1 = xs[i + 1] - std::min(0.5, 0.25 * (xs[i + 1] - xs[i]));
      const int a = int(out.Circles.size());
      out.Circles.push_back({x0, cy, 0.5});
      out.Circles.push_back({x1, cy, 0.5});
      out.Curves.push_back({a, a + 1});
    }
  }
  return out;
}

// The disc whose pixel-centre cover matches the shape to within `tolerance` of its circle: the
// circle inscribed in the shape's bounding box, which the renderer paints as that very ellipse.
bool DiscOfShape(const Shape& shape, double tolerance, Disc& disc) {
  if (!shape.Holes.empty() || shape.Outer.Points.empty()) return false;
  std::int32_t left = shape.Outer.Points[0].X, right = left, bottom = shape.Outer.Points[0].Y,
               top = bottom;
  for (const IPoint& p : shape.Outer.Points) {
    left = std::min(left, p.X);
    right = std::max(right, p.X);
    bottom = std::min(bottom, p.Y);
    top = std::max(top, p.Y);
  }
  // A box that is not square by more than a pixel holds an ellipse, not a disc.
  if (std::abs((right - left) - (top - bottom)) > 1) return false;
  disc = {(left + right) / 2.0, (bottom + top) / 2.0, ((right - left) + (top - bottom)) / 4.0};
  // Each row of a disc is one run: the shape's run from its vertical edges against the disc's.
  std::vector<std::vector<std::int32_t>> crossings(std::size_t(top - bottom));
  const auto& p = shape.Outer.Points;
  for (std::size_t i = 0, n = p.size(); i < n; ++i) {
    const IPoint a = p[i], b = p[(i + 1) % n];
    if (a.X == b.X) crossings[std::size_t(std::min(a.Y, b.Y) - bottom)].push_back(a.X);
  }
  auto offCircle = [&](double x, double y) {
    return std::abs(std::hypot(x - disc.X, y - disc.Y) - disc.R) > tolerance;
  };
  for (std::int32_t row = bottom; row < top; ++row) {
    const auto& xs = crossings[std::size_t(row - bottom)];
    if (xs.size() != 2) return false;
    const std::int32_t from = std::min(xs[0], xs[1]), to = std::max(xs[0], xs[1]);
    const double y = row + 0.5, dy = y - disc.Y, half2 = disc.R * disc.R - dy * dy;
    const double half = half2 > 0 ? std::sqrt(half2) : -1;
    // The disc covers the columns whose centres lie inside its circle on this row.
    const std::int32_t discFrom = std::int32_t(std::ceil(disc.X - half - 0.5));
    const std::int32_t discTo = std::int32_t(std::floor(disc.X + half - 0.5)) + 1;
    for (std::int32_t x = std::min(from, discFrom); x < std::max(to, discTo); ++x) {
      const bool inShape = x >= from && x < to, inDisc = x >= discFrom && x < discTo;
      if (inShape != inDisc && offCircle(x + 0.5, y)) return false;
    }
  }
  return true;
}

struct Painted {
  FatCurves Curves;
  std::uint32_t Color = 0;
};

// The records of the pieces in paint order. The format wants every 2-disc curve before every
// 3-disc one: when the paint order matters, a 2-disc curve that must follow a 3-disc one is
// written as a 3-disc curve with its middle disc halfway.
EngravingRecords Assemble(const std::vector<Painted>& pieces, bool paintOrderMatters) {
  EngravingRecords records;
  std::vector<CurveRecord> lines, quads;
  for (const Painted& piece : pieces) {
    const std::size_t base = records.Circles.size();
    std::vector<char> envelope(piece.Curves.Circles.size(), 0);
    for (const auto& c : piece.Curves.Curves)
      if (detail::DrawsEnvelope(piece.Curves, c))
        for (const int i : c) envelope[std::size_t(i)] = 1;
    for (std::size_t i = 0; i < piece.Curves.Circles.size(); ++i)
      records.Circles.push_back(detail::ForRenderer(piece.Curves.Circles[i], envelope[i] != 0));
    for (const auto& c : piece.Curves.Curves) {
      CurveRecord rec;
      rec.Color = piece.Color;
      for (const int i : c) rec.Discs.push_back(std::uint16_t(std::min(base + i, MaxRecordCount)));
      if (c.size() == 2 && paintOrderMatters && !quads.empty()) {
        const Disc& a = piece.Curves.Circles[c[0]];
        const Disc& b = piece.Curves.Circles[c[1]];
        rec.Discs.insert(rec.Discs.begin() + 1,
                         std::uint16_t(std::min(records.Circles.size(), MaxRecordCount)));
        records.Circles.push_back(
            detail::ForRenderer({(a.X + b.X) / 2, (a.Y + b.Y) / 2, (a.R + b.R) / 2},
                                detail::DrawsEnvelope(piece.Curves, c)));
      }
      (rec.Discs.size() == 2 ? lines : quads).push_back(std::move(rec));
    }
  }
  records.Curves = std::move(lines);
  records.Curves.insert(records.Curves.end(), quads.begin(), quads.end());
  return records;
}

bool Fits(const EngravingRecords& r) {
  std::size_t lines = 0, quads = 0;
  for (const auto& c : r.Curves) (c.Discs.size() == 2 ? lines : quads) += 1;
  return r.Circles.size() <= MaxRecordCount && lines <= MaxRecordCount &&
         quads <= MaxRecordCount;
}

std::string CountText(const EngravingRecords& r) {
  return std::to_string(r.Circles.size()) + " circles and " + std::to_string(r.Curves.size()) +
         " curves";
}

// Each raise of the tolerance loosens it by half: a few raises reach any that fits, without
// loosening small overflows much more than they need.
constexpr double ToleranceRaise = 1.5;

// Converts the shapes of each job with a tolerance, raising it while the result overflows.
template <typename Job>
ConvertResult ConvertJobs(const std::vector<Job>& jobs, const ConvertOptions& options,
                          bool paintOrderMatters, const ProgressFn& progress) {
  ConvertResult result;
  double tolerance = options.Tolerance;
  for (int raise = 0;; ++raise) {
    ConvertStats stats;
    stats.Tolerance = tolerance;
    std::vector<Painted> pieces;
    std::size_t totalWork = 0, doneWork = 0;
    for (const Job& job : jobs) totalWork += std::size_t(job.Work);
    for (const Job& job : jobs) {
      for (const Shape& shape : job.Shapes) {
        pieces.push_back({EngraveShape(shape, tolerance, &stats), job.Color});
        ++stats.Shapes;
      }
      doneWork += std::size_t(job.Work);
      if (progress) progress(doneWork, totalWork);
    }
    EngravingRecords records = Assemble(pieces, paintOrderMatters);
    detail::NudgeForRounding(records);
    if (Fits(records)) {
      result.Records = std::move(records);
      result.Stats = stats;
      return result;
    }
    if (raise >= options.MaxToleranceRaises)
      throw TooLargeError(records.Circles.size(), records.Curves.size(), tolerance);
    result.Warnings.push_back("the engraving needs " + CountText(records) +
                              ", more than the file format holds; raising the tolerance from " +
                              std::to_string(tolerance) + " to " +
                              std::to_string(tolerance * ToleranceRaise));
    tolerance *= ToleranceRaise;
  }
}

struct ShapeJob {
  std::vector<Shape> Shapes;
  std::uint32_t Color = 0;
  std::int64_t Work = 0;  // pixels, for the progress bar
};

ConvertResult ConvertColours(const canvas::Image& picture, const ConvertOptions& options,
                             const ProgressFn& progress) {
  detail::ColourKeys keys = detail::ReadKeys(picture);
  if (options.Colours > 0) detail::Quantise(keys, options.Colours);
  detail::ClearBackground(keys);
  detail::MergeSpeckles(keys, options.Despeckle);
  std::vector<detail::ColourRegion> regions = detail::PaintOrderRegions(keys);
  std::vector<ShapeJob> jobs;
  for (detail::ColourRegion& r : regions) {
    ShapeJob job;
    job.Shapes = TraceShapes(r.Mask, r.MinX, r.MinY, picture.Height);
    job.Color = r.Color;
    job.Work = r.Filled;
    r.Mask = BitMask();
    jobs.push_back(std::move(job));
  }
  ConvertResult result = ConvertJobs(jobs, options, true, progress);
  result.Stats.Regions = regions.size();
  if (regions.empty())
    result.Warnings.push_back("the picture has no region apart from its background");
  return result;
}

}  // namespace

TooLargeError::TooLargeError(std::size_t circles, std::size_t curves, double tolerance)
    : ConvertError("the engraving needs " + std::to_string(circles) + " circles and " +
                   std::to_string(curves) + " curves at tolerance " + std::to_string(tolerance) +
                   ", more than the file format holds (" + std::to_string(MaxRecordCount) +
                   " of each)"),
      Circles(circles),
      Curves(curves),
      Tolerance(tolerance) {}

FatCurves EngraveShape(const Shape& shape, double tolerance, ConvertStats* stats) {
  // A lone pixel is one short run: no skeleton needed.
  if (shape.Pixels == 1) return RunCurves(shape);
  // A disc is one curve whose two end discs are that disc.
  if (Disc disc; DiscOfShape(shape, tolerance, disc)) return {{disc, disc}, {{0, 1}}};
  bool simplified = true;
  const std::vector<IRing> rings = ShapePolygons(shape, &simplified);
  SkeletonGraph graph;
  int attempts = 0;
  const bool built = BuildSkeleton(rings, graph, &attempts);
  if (stats) {
    stats->PixelPolygons += simplified ? 0 : 1;
    stats->VoronoiRetries += std::size_t(std::max(0, attempts - 1));
  }
  if (!built) {
    if (stats) ++stats->RunFallbacks;
    return RunCurves(shape);
  }
  PruneSkeleton(graph, tolerance * (PruneShare + GrowShare));
  FatCurves curves = FitSkeleton(graph, tolerance * FitShare);
  for (Disc& d : curves.Circles) d.R += tolerance * GrowShare;
  return curves;
}

ConvertResult ConvertMask(const BitMask& mask, const ConvertOptions& options,
                          const ProgressFn& progress) {
  BitMask clean = mask;
  RemoveSpeckles(clean, options.Despeckle);
  std::vector<Shape> shapes = TraceShapes(clean, 0, 0, clean.Height);
  // One job per shape, so the progress bar moves with the work.
  std::vector<ShapeJob> jobs;
  for (Shape& s : shapes) {
    ShapeJob job;
    job.Color = options.InkColor;
    job.Work = s.Pixels;
    job.Shapes.push_back(std::move(s));
    jobs.push_back(std::move(job));
  }
  ConvertResult result = ConvertJobs(jobs, options, false, progress);
  if (jobs.empty()) result.Warnings.push_back("the picture has no figure (no dark pixel)");
  return result;
}

ConvertResult ConvertImage(const canvas::Image& picture, const ConvertOptions& options,
                           const ProgressFn& progress) {
  if (picture.Width <= 0 || picture.Height <= 0) {
    ConvertResult empty;
    empty.Warnings.push_back("the picture is empty");
    return empty;
  }
  if (options.Colour) return ConvertColours(picture, options, progress);
  const canvas::InkMask ink = canvas::DarkPixels(picture, options.Threshold);
  BitMask mask(ink.Width, ink.Height);
  mask.Bits = ink.Ink;
  return ConvertMask(mask, options, progress);
}

}  // namespace engraving::frombitmap
