#include "frombitmap/FromBitmap.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "canvas/BitmapFile.h"
#include "frombitmap/Blends.h"
#include "frombitmap/Parallel.h"
#include "frombitmap/Polygon.h"
#include "frombitmap/Regions.h"
#include "frombitmap/Rounding.h"
#include "frombitmap/Skeleton.h"

namespace engraving::frombitmap {

namespace {

// How a shape's tolerance is split. Pruning loses figure at tips only, fitting strays either
// way, and every disc is grown by Grow of the tolerance at the end, which pruning may then
// take back: the union strays outwards by at most Grow plus Fit of the tolerance, and inwards
// by at most Prune of it, at pruned tips only. A loose fit with a little growth needs fewer
// curves than a tight fit with more growth, at the same agreement.
struct Shares {
  double Prune, Grow, Fit;
};

// Drawn exactly, from a grey picture: the polygon follows the picture's edges to a few
// hundredths of a pixel, so nothing needs growing, pruning removes at most the tolerance, and
// what the union still loses is mostly the fit's stray: the fit takes a smaller share, for
// about a tenth more curves.
constexpr Shares GreyShares{1.0, 0.0, 0.6};
// Drawn exactly, from a two-level picture: the polygon's edges are split only where the
// staircase leaves the band a straight line fills and its sharp corners reach their tips, so it
// lies nearly as close to the true outline as a grey picture's: the same shares.
constexpr Shares TwoLevelShares{1.0, 0.0, 0.6};
// Drawn exactly, in colour: every region reaches under its neighbours, so where one region
// strays inwards the next one's band shows instead, and the outline of the union strays
// outwards by what the outermost band does; growing the discs would only add to that. Flat
// colour art is full of sharp corners, which pruning rounds: it takes a little less here, for
// a few more curves.
constexpr Shares ColourShares{0.8, 0.0, 0.8};
// Written for the aliased renderer: its rounding loses figure more often than it adds it, so
// the discs grow more, and pruning takes more than the whole tolerance because a large smooth
// blob's polygon vertices stand out from the discs by just over it, and a branch kept for each
// would cost a curve.
constexpr Shares PenShares{1.15, 0.15, 0.8};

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
EngravingRecords Assemble(const std::vector<Painted>& pieces, bool paintOrderMatters,
                          bool forRenderer) {
  const auto record = [forRenderer](const Disc& d, bool envelope) {
    return forRenderer ? detail::ForRenderer(d, envelope)
                       : CircleRecord{float(d.X), float(d.Y), float(d.R)};
  };
  EngravingRecords records;
  std::vector<CurveRecord> lines, quads;
  for (const Painted& piece : pieces) {
    const std::size_t base = records.Circles.size();
    std::vector<char> envelope(piece.Curves.Circles.size(), 0);
    for (const auto& c : piece.Curves.Curves)
      if (detail::DrawsEnvelope(piece.Curves, c))
        for (const int i : c) envelope[std::size_t(i)] = 1;
    for (std::size_t i = 0; i < piece.Curves.Circles.size(); ++i)
      records.Circles.push_back(record(piece.Curves.Circles[i], envelope[i] != 0));
    for (const auto& c : piece.Curves.Curves) {
      CurveRecord rec;
      rec.Color = piece.Color;
      for (const int i : c) rec.Discs.push_back(std::uint16_t(std::min(base + i, MaxRecordCount)));
      if (c.size() == 2 && paintOrderMatters && !quads.empty()) {
        const Disc& a = piece.Curves.Circles[c[0]];
        const Disc& b = piece.Curves.Circles[c[1]];
        rec.Discs.insert(rec.Discs.begin() + 1,
                         std::uint16_t(std::min(records.Circles.size(), MaxRecordCount)));
        records.Circles.push_back(record({(a.X + b.X) / 2, (a.Y + b.Y) / 2, (a.R + b.R) / 2},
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
  return r.Circles.size() <= MaxRecordCount && lines <= MaxRecordCount && quads <= MaxRecordCount;
}

// Each raise of the tolerance loosens it by half: a few raises reach any that fits, without
// loosening small overflows much more than they need.
constexpr double ToleranceRaise = 1.5;

// Shares of the reported total, out of 1000: tracing is one pass over the pixels, simplifying
// about one over the outline (noise spends seconds here), and the Voronoi diagrams and fitting
// of the shapes take the rest.
constexpr std::size_t TraceShare = 50, PolygonShare = 250, ShapeShare = 700;

// The progress and cancellation of one conversion. Each phase is counted in its own units (a
// row traced, an outline point simplified, a polygon corner engraved) and fills its share of
// the reported total.
class Work {
 public:
  Work(const ProgressFn& progress, std::stop_token stop)
      : Progress_(progress), Stop_(std::move(stop)) {}

  // Starts the next phase: `units` of work filling `share` of the reported total.
  void Phase(std::size_t units, std::size_t share) {
    Poll();
    Base_ += Share_;
    Share_ = share;
    Units_ = std::max<std::size_t>(units, 1);
    Done_ = 0;
    Reported_ = std::size_t(-1);  // every phase is announced, even where the last one ended
    Report();
  }
  void Advance(std::size_t units) {
    Done_ = std::min(Units_, Done_ + units);
    Poll();
    Report();
  }
  void Poll() const {
    if (Stop_.stop_requested()) throw ConvertCancelled();
  }
  // Another round of the shapes joins the total.
  void Grow() { Total_ += ShapeShare; }
  void Finish() {
    Base_ = Total_;
    Share_ = 0;
    Report();
  }

 private:
  void Report() {
    const std::size_t at = Base_ + Share_ * Done_ / Units_;
    if (at == Reported_ && Total_ == ReportedTotal_) return;
    Reported_ = at;
    ReportedTotal_ = Total_;
    if (Progress_) Progress_(at, Total_);
  }

  const ProgressFn& Progress_;
  const std::stop_token Stop_;
  std::size_t Total_ = TraceShare + PolygonShare + ShapeShare;
  std::size_t Base_ = 0, Share_ = 0, Units_ = 1, Done_ = 0;
  std::size_t Reported_ = std::size_t(-1), ReportedTotal_ = 0;
};

// A shape with its polygons, which do not depend on the tolerance: made once for all attempts.
struct Prepared {
  const Shape* Source = nullptr;
  std::vector<IRing> Rings;  // none for a lone pixel
  bool Simplified = true;
  std::size_t Corners = 0;
};

// `exact`: the figure is drawn exactly (no pen compensation), which the polygons may use.
Prepared Prepare(const Shape& shape, const std::function<void(std::size_t)>& ringDone,
                 const GreyLevels* levels, bool exact) {
  Prepared p;
  p.Source = &shape;
  if (shape.Pixels == 1) return p;
  p.Rings = ShapePolygons(shape, &p.Simplified, ringDone, levels, exact);
  for (const IRing& r : p.Rings) p.Corners += r.size();
  return p;
}

FatCurves Engrave(const Prepared& prepared, double tolerance, const Shares& shares,
                  RunDegree degree, ConvertStats* stats, const std::function<void()>& poll) {
  const Shape& shape = *prepared.Source;
  // A lone pixel is one short run: no skeleton needed.
  if (shape.Pixels == 1) return RunCurves(shape);
  // A disc is one curve whose two end discs are that disc.
  if (Disc disc; DiscOfShape(shape, tolerance, disc)) return {{disc, disc}, {{0, 1}}};
  SkeletonGraph graph;
  int attempts = 0;
  const bool built = BuildSkeleton(prepared.Rings, graph, &attempts, poll);
  if (stats) {
    stats->PixelPolygons += prepared.Simplified ? 0 : 1;
    stats->VoronoiRetries += std::size_t(std::max(0, attempts - 1));
  }
  if (!built) {
    if (stats) ++stats->RunFallbacks;
    return RunCurves(shape);
  }
  PruneSkeleton(graph, tolerance * (shares.Prune + shares.Grow));
  FatCurves curves = FitSkeleton(graph, tolerance * shares.Fit, degree);
  for (Disc& d : curves.Circles) d.R += tolerance * shares.Grow;
  return curves;
}

// The pixel (column, row) where a shape's outline starts, for messages.
std::string PlaceOf(const Shape& shape, int pictureHeight) {
  const IPoint p = shape.Outer.Points.empty() ? IPoint{} : shape.Outer.Points[0];
  return "(" + std::to_string(p.X) + ", " + std::to_string(pictureHeight - p.Y) + ")";
}

struct ShapeJob {
  std::vector<Shape> Shapes;
  std::uint32_t Color = 0;
};

// Refuses, before anything costly, figures whose shapes and holes alone overflow the format.
void CheckPieces(const std::vector<ShapeJob>& jobs) {
  std::size_t shapes = 0, holes = 0;
  for (const ShapeJob& job : jobs)
    for (const Shape& s : job.Shapes) {
      ++shapes;
      holes += s.Holes.size();
    }
  auto count = [](std::size_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
  };
  if (shapes + holes > 2 * MaxRecordCount)
    throw TooIntricateError("the figure has " + count(shapes, "shape") + " and " +
                            count(holes, "hole") + ", which take at least " +
                            std::to_string(shapes + holes) +
                            " curves at any tolerance, more than the file format holds (" +
                            std::to_string(2 * MaxRecordCount) + ")");
}

// The shapes of every job in paint order, each with its job's index.
struct ShapeList {
  std::vector<const Shape*> Shapes;
  std::vector<std::size_t> Job;

  explicit ShapeList(const std::vector<ShapeJob>& jobs) {
    for (std::size_t j = 0; j < jobs.size(); ++j)
      for (const Shape& s : jobs[j].Shapes) {
        Shapes.push_back(&s);
        Job.push_back(j);
      }
  }
};

std::size_t OutlinePoints(const Shape& s) {
  std::size_t points = s.Outer.Points.size();
  for (const Ring& h : s.Holes) points += h.Points.size();
  return points;
}

// Checks for the stop request and for the worker pool leaving early, from inside a job.
std::function<void()> JobPoll(const Work& work, std::stop_token leaving) {
  return [&work, leaving] {
    work.Poll();
    if (leaving.stop_requested()) throw ConvertCancelled();
  };
}

unsigned ThreadsOf(const ConvertOptions& options) {
  return options.Threads > 0 ? options.Threads : detail::DefaultThreads();
}

// The polygons of every shape, the simplification counted as work (ring by ring on one
// thread, shape by shape on several); refuses a shape with more corners than MaxShapeCorners.
std::vector<std::vector<Prepared>> PrepareJobs(const std::vector<ShapeJob>& jobs, int pictureHeight,
                                               const GreyLevels* levels, bool exact,
                                               unsigned threads, Work& work) {
  const ShapeList list(jobs);
  std::size_t points = 0;
  for (const Shape* s : list.Shapes) points += OutlinePoints(*s);
  work.Phase(points, PolygonShare);
  const auto ringDone = [&](std::size_t n) { work.Advance(n); };
  std::vector<Prepared> made(list.Shapes.size());
  std::vector<std::vector<Prepared>> prepared(jobs.size());
  detail::OrderedJobs run;
  run.Count = list.Shapes.size();
  run.Threads = threads;
  run.Run = [&](std::size_t i, std::stop_token leaving) {
    if (threads <= 1) {
      made[i] = Prepare(*list.Shapes[i], ringDone, levels, exact);
      return;
    }
    const std::function<void()> poll = JobPoll(work, leaving);
    made[i] = Prepare(
        *list.Shapes[i], [&](std::size_t) { poll(); }, levels, exact);
  };
  run.Collect = [&](std::size_t i) {
    const Shape& s = *list.Shapes[i];
    if (threads > 1) work.Advance(OutlinePoints(s));
    if (made[i].Corners > MaxShapeCorners)
      throw TooIntricateError(
          "the shape at pixel " + PlaceOf(s, pictureHeight) + " has " +
          std::to_string(made[i].Corners) + " corners after simplification, more than the " +
          std::to_string(MaxShapeCorners) + " the converter takes in one shape");
    prepared[list.Job[i]].push_back(std::move(made[i]));
    return true;
  };
  detail::RunOrdered(run);
  return prepared;
}

void AddStats(ConvertStats& total, const ConvertStats& shape) {
  total.PixelPolygons += shape.PixelPolygons;
  total.VoronoiRetries += shape.VoronoiRetries;
  total.RunFallbacks += shape.RunFallbacks;
}

// Converts the shapes of each job with a tolerance, raising it while the result overflows.
// An attempt that is not the last is given up as soon as its pieces overflow.
// `levels`, if given, are the picture's grey levels the shapes were traced from.
ConvertResult ConvertJobs(const std::vector<ShapeJob>& jobs, const ConvertOptions& options,
                          bool paintOrderMatters, int pictureHeight, const GreyLevels* levels,
                          Work& work) {
  CheckPieces(jobs);
  const unsigned threads = ThreadsOf(options);
  const std::vector<std::vector<Prepared>> prepared =
      PrepareJobs(jobs, pictureHeight, levels, !options.PenCompensation, threads, work);
  std::vector<const Prepared*> flat;
  std::vector<std::size_t> jobOf;
  std::size_t shapeUnits = 0;
  for (std::size_t j = 0; j < prepared.size(); ++j)
    for (const Prepared& p : prepared[j]) {
      flat.push_back(&p);
      jobOf.push_back(j);
      shapeUnits += p.Corners + 1;
    }
  const Shares& shares = options.PenCompensation ? PenShares
                         : levels                ? GreyShares
                         : paintOrderMatters     ? ColourShares
                                                 : TwoLevelShares;
  const RunDegree degree = options.PenCompensation ? RunDegree::LineFirst : RunDegree::Closest;
  ConvertResult result;
  double tolerance = options.Tolerance;
  for (int raise = 0;; ++raise) {
    const bool last = raise >= options.MaxToleranceRaises;
    if (raise > 0) work.Grow();
    work.Phase(shapeUnits, ShapeShare);
    ConvertStats stats;
    stats.Tolerance = tolerance;
    std::vector<Painted> pieces;
    std::size_t circles = 0, curves = 0;
    bool overflowed = false;
    std::vector<FatCurves> made(flat.size());
    std::vector<ConvertStats> shapeStats(flat.size());
    detail::OrderedJobs run;
    run.Count = flat.size();
    run.Threads = threads;
    run.Run = [&](std::size_t i, std::stop_token leaving) {
      made[i] =
          Engrave(*flat[i], tolerance, shares, degree, &shapeStats[i], JobPoll(work, leaving));
    };
    run.Collect = [&](std::size_t i) {
      pieces.push_back({std::move(made[i]), jobs[jobOf[i]].Color});
      AddStats(stats, shapeStats[i]);
      ++stats.Shapes;
      circles += pieces.back().Curves.Circles.size();
      curves += pieces.back().Curves.Curves.size();
      work.Advance(flat[i]->Corners + 1);
      overflowed = !last && (circles > MaxRecordCount || curves > 2 * MaxRecordCount);
      return !overflowed;
    };
    // A diagram takes memory in proportion to its corners: those built at once together stay
    // within what one shape may take.
    run.Weight = [&](std::size_t i) { return flat[i]->Corners; };
    run.Budget = MaxShapeCorners;
    detail::RunOrdered(run);
    EngravingRecords records;
    if (!overflowed) {
      records = Assemble(pieces, paintOrderMatters, options.PenCompensation);
      if (options.PenCompensation) detail::NudgeForRounding(records);
      if (Fits(records)) {
        result.Records = std::move(records);
        result.Stats = stats;
        work.Finish();
        return result;
      }
      circles = records.Circles.size();
      curves = records.Curves.size();
    }
    if (last) {
      TooLargeError error(circles, curves, tolerance);
      error.Warnings = std::move(result.Warnings);
      throw error;
    }
    result.Warnings.push_back("the engraving needs " + std::string(overflowed ? "at least " : "") +
                              std::to_string(circles) + " circles and " + std::to_string(curves) +
                              " curves, more than the file format holds; raising the tolerance "
                              "from " +
                              std::to_string(tolerance) + " to " +
                              std::to_string(tolerance * ToleranceRaise));
    tolerance *= ToleranceRaise;
  }
}

ConvertResult ConvertColours(const canvas::Image& picture, const ConvertOptions& options,
                             Work& work) {
  detail::ColourKeys keys = detail::ReadKeys(picture);
  work.Poll();
  if (options.Colours > 0) {
    const detail::ColourKeys original = keys;
    detail::Quantise(keys, options.Colours);
    detail::UnmixBlends(keys, original);
  }
  work.Poll();
  detail::ClearBackground(keys);
  detail::MergeSpeckles(keys, options.Despeckle);
  work.Poll();
  // Wider than the inward stray of both neighbours' curves together (each within the tolerance,
  // and pruned tips a little more).
  const int growUnder = std::max(1, int(std::ceil(2 * options.Tolerance)));
  std::vector<detail::ColourRegion> regions = detail::PaintOrderRegions(keys, growUnder);
  std::size_t rows = 0;
  for (const detail::ColourRegion& r : regions) rows += std::size_t(r.Mask.Height);
  work.Phase(rows, TraceShare);
  std::vector<ShapeJob> jobs;
  for (detail::ColourRegion& r : regions) {
    ShapeJob job;
    int traced = 0;
    job.Shapes = TraceShapes(r.Mask, r.MinX, r.MinY, picture.Height, [&](int row) {
      work.Advance(std::size_t(row - traced));
      traced = row;
    });
    job.Color = r.Color;
    r.Mask = BitMask();
    jobs.push_back(std::move(job));
  }
  ConvertResult result = ConvertJobs(jobs, options, true, picture.Height, nullptr, work);
  result.Stats.Regions = regions.size();
  if (regions.empty())
    result.Warnings.push_back("the picture has no region apart from its background");
  return result;
}

ConvertResult ConvertBinary(const BitMask& mask, const ConvertOptions& options,
                            const GreyLevels* levels, Work& work) {
  BitMask clean = mask;
  RemoveSpeckles(clean, options.Despeckle);
  work.Phase(std::size_t(std::max(clean.Height, 0)), TraceShare);
  int traced = 0;
  std::vector<Shape> shapes = TraceShapes(clean, 0, 0, clean.Height, [&](int row) {
    work.Advance(std::size_t(row - traced));
    traced = row;
  });
  clean = BitMask();
  // One job per shape.
  std::vector<ShapeJob> jobs;
  for (Shape& s : shapes) {
    ShapeJob job;
    job.Color = options.InkColor;
    job.Shapes.push_back(std::move(s));
    jobs.push_back(std::move(job));
  }
  ConvertResult result = ConvertJobs(jobs, options, false, mask.Height, levels, work);
  if (jobs.empty()) result.Warnings.push_back("the picture has no figure (no dark pixel)");
  return result;
}

}  // namespace

TooLargeError::TooLargeError(std::size_t circles, std::size_t curves, double tolerance,
                             bool atLeast)
    : ConvertError("the engraving needs " + std::string(atLeast ? "at least " : "") +
                   std::to_string(circles) + " circles and " + std::to_string(curves) +
                   " curves at tolerance " + std::to_string(tolerance) +
                   ", more than the file format holds (" + std::to_string(MaxRecordCount) +
                   " of each)"),
      Circles(circles),
      Curves(curves),
      Tolerance(tolerance) {}

FatCurves EngraveShape(const Shape& shape, double tolerance, ConvertStats* stats) {
  return Engrave(Prepare(shape, {}, nullptr, true), tolerance, TwoLevelShares, RunDegree::Closest,
                 stats, {});
}

ConvertResult ConvertMask(const BitMask& mask, const ConvertOptions& options,
                          const ProgressFn& progress) {
  Work work(progress, options.Stop);
  return ConvertBinary(mask, options, nullptr, work);
}

ConvertResult ConvertImage(const canvas::Image& picture, const ConvertOptions& options,
                           const ProgressFn& progress) {
  if (picture.Width <= 0 || picture.Height <= 0) {
    ConvertResult empty;
    empty.Warnings.push_back("the picture is empty");
    return empty;
  }
  Work work(progress, options.Stop);
  if (options.Colour) return ConvertColours(picture, options, work);
  GreyLevels levels;
  levels.Width = picture.Width;
  levels.Height = picture.Height;
  levels.Level = canvas::LuminanceOverWhite(picture);
  levels.Threshold = options.Threshold;
  BitMask mask(picture.Width, picture.Height);
  for (std::size_t i = 0; i < mask.Bits.size(); ++i)
    mask.Bits[i] = levels.Level[i] < options.Threshold ? 1 : 0;
  work.Poll();
  // A picture of two levels only has no edges between pixels to find, and the aliased
  // renderer, whose points round to pixels, could not show them.
  const bool grey =
      !options.PenCompensation && std::any_of(levels.Level.begin(), levels.Level.end(),
                                              [](std::uint8_t v) { return v != 0 && v != 255; });
  return ConvertBinary(mask, options, grey ? &levels : nullptr, work);
}

}  // namespace engraving::frombitmap
