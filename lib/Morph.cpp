#include "lib/Morph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "lib/KeyFrames.h"
#include "lib/Transform.h"

namespace engraving {

namespace {

struct Unit {
  double X, Y;
};

// One coordinate mapped from [Lo, Lo + Extent] to [0, 1]; a flat extent maps to the middle,
// and anything outside or not finite is clamped into the square so that the grid holds it.
double Normalise(double v, double lo, double extent) {
  const double u = extent > 0 ? (v - lo) / extent : 0.5;
  return std::isfinite(u) ? std::clamp(u, 0.0, 1.0) : 0.5;
}

std::vector<Unit> Normalised(const std::vector<CircleRecord>& circles) {
  const FigureBox box = CirclesBox(circles).value_or(FigureBox{0, 0, 0, 0});
  std::vector<Unit> units;
  units.reserve(circles.size());
  for (const CircleRecord& c : circles)
    units.push_back(
        {Normalise(c.X, box.X0, box.X1 - box.X0), Normalise(c.Y, box.Y0, box.Y1 - box.Y0)});
  return units;
}

double Distance2(Unit a, Unit b) {
  const double dx = a.X - b.X, dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}

// The points of the unit square bucketed into Side × Side cells, about one point a cell.
class Grid {
 public:
  explicit Grid(const std::vector<Unit>& points)
      : Points_(points),
        Side_(std::max<std::size_t>(1, std::size_t(std::sqrt(double(points.size()))))),
        Cells_(Side_ * Side_) {
    for (std::size_t i = 0; i < points.size(); ++i)
      Cells_[Cell(points[i].Y) * Side_ + Cell(points[i].X)].push_back(i);
  }

  // The nearest point to P, the lowest index among equals, searching rings of cells outwards
  // until no further ring can hold a point as near as the best found.
  std::size_t Nearest(Unit p) const {
    const long cx = long(Cell(p.X)), cy = long(Cell(p.Y)), side = long(Side_);
    const double cell = 1.0 / double(Side_);
    std::size_t best = std::numeric_limits<std::size_t>::max();
    double bestD = std::numeric_limits<double>::infinity();
    auto visit = [&](long x, long y) {
      if (x < 0 || y < 0 || x >= side || y >= side) return;
      for (std::size_t i : Cells_[std::size_t(y * side + x)]) {
        const double d = Distance2(p, Points_[i]);
        if (d < bestD || (d == bestD && i < best)) best = i, bestD = d;
      }
    };
    for (long ring = 0; ring < side; ++ring) {
      if (ring == 0) visit(cx, cy);
      for (long k = -ring; k <= ring && ring > 0; ++k) {
        visit(cx + k, cy - ring), visit(cx + k, cy + ring);
        if (k != -ring && k != ring) visit(cx - ring, cy + k), visit(cx + ring, cy + k);
      }
      // A point not yet seen lies in a further ring, at least Ring cell widths away; the margin
      // keeps a point at exactly the best distance but a lower index from being missed through
      // rounding.
      const double reach = double(ring) * cell;
      if (best != std::numeric_limits<std::size_t>::max() && std::sqrt(bestD) < reach * (1 - 1e-9))
        break;
    }
    return best;
  }

 private:
  std::size_t Cell(double u) const { return std::min(Side_ - 1, std::size_t(u * double(Side_))); }

  const std::vector<Unit>& Points_;
  std::size_t Side_;
  std::vector<std::vector<std::size_t>> Cells_;
};

// One figure's share of the film: its curves on circles of their own, and where each of those
// circles goes in the other figure.
struct Part {
  std::vector<CircleRecord> Own;        // the figure's values
  std::vector<CircleRecord> Collapsed;  // on its curve's place in the other figure, radius zero
  std::vector<std::vector<std::size_t>> Curves;  // indexes into Own
  std::vector<TColor> Colors;
};

// Each curve goes to the circle of Other nearest its middle (the mean of its circles' centres,
// normalised); a circle shared by curves that go to different places is copied for each, so that
// every curve shrinks to a single point. Circles on no curve paint nothing and are left out.
Part MakePart(const EngravingRecords& own, const EngravingRecords& other) {
  const std::vector<Unit> units = Normalised(own.Circles);
  const std::vector<Unit> targets = Normalised(other.Circles);
  const Grid grid(targets);
  Part part;
  std::map<std::pair<std::size_t, std::size_t>, std::size_t> copyOf;  // (circle, place): copy
  for (const CurveRecord& c : own.Curves) {
    Unit middle{0, 0};
    for (std::uint16_t d : c.Discs) middle.X += units[d].X, middle.Y += units[d].Y;
    const double n = double(c.Discs.size());
    const std::size_t place = grid.Nearest({middle.X / n, middle.Y / n});
    std::vector<std::size_t> discs;
    for (std::uint16_t d : c.Discs) {
      const auto [at, added] = copyOf.try_emplace({d, place}, part.Own.size());
      if (added) {
        part.Own.push_back(own.Circles[d]);
        part.Collapsed.push_back({other.Circles[place].X, other.Circles[place].Y, 0});
      }
      discs.push_back(at->second);
    }
    part.Curves.push_back(std::move(discs));
    part.Colors.push_back(c.Color);
  }
  return part;
}

// A's curves, then B's on the circles after A's; every 2-disc curve first, as the file has them.
std::vector<CurveRecord> BothCurves(const Part& a, const Part& b) {
  std::vector<CurveRecord> curves;
  for (std::size_t discs : {2, 3})
    for (const Part* part : {&a, &b}) {
      const std::size_t shift = part == &b ? a.Own.size() : 0;
      for (std::size_t c = 0; c < part->Curves.size(); ++c) {
        if (part->Curves[c].size() != discs) continue;
        CurveRecord curve{part->Colors[c], {}};
        for (std::size_t d : part->Curves[c]) curve.Discs.push_back(std::uint16_t(d + shift));
        curves.push_back(std::move(curve));
      }
    }
  return curves;
}

std::vector<CircleRecord> Joined(const std::vector<CircleRecord>& first,
                                 const std::vector<CircleRecord>& second) {
  std::vector<CircleRecord> all = first;
  all.insert(all.end(), second.begin(), second.end());
  return all;
}

}  // namespace

std::vector<std::size_t> NearestCircles(const std::vector<CircleRecord>& from,
                                        const std::vector<CircleRecord>& to) {
  if (to.empty()) return {};
  const std::vector<Unit> target = Normalised(to);
  const Grid grid(target);
  std::vector<std::size_t> nearest;
  nearest.reserve(from.size());
  for (Unit p : Normalised(from)) nearest.push_back(grid.Nearest(p));
  return nearest;
}

EngravingRecords MorphFilm(const EngravingRecords& a, const EngravingRecords& b,
                           const MorphOptions& options, const std::string& nameA,
                           const std::string& nameB) {
  const std::string name = "the morph of " + nameA + " into " + nameB;
  if (a.Circles.empty() || b.Circles.empty())
    throw EngravingFileError(name + ": " + (a.Circles.empty() ? nameA : nameB) +
                             " has no circles to morph");
  EngravingRecords film;
  std::vector<CircleRecord> stateA, stateB;
  if (a.Circles.size() == b.Circles.size()) {
    film.Curves = a.Curves;
    stateA = a.Circles;
    stateB = b.Circles;
  } else {
    const Part partA = MakePart(a, b), partB = MakePart(b, a);
    const std::size_t count = partA.Own.size() + partB.Own.size();
    if (count > MaxRecordCount)
      throw EngravingFileError(name + ": the two figures need " + std::to_string(count) +
                               " circles, more than the " + std::to_string(MaxRecordCount) +
                               " a file holds");
    film.Curves = BothCurves(partA, partB);
    stateA = Joined(partA.Own, partB.Collapsed);
    stateB = Joined(partA.Collapsed, partB.Own);
  }
  film.Circles = stateA;
  ValidateEngravingRecords(film, name);
  AppendKeyFrame(film, stateA, options.Steps);
  AppendKeyFrame(film, stateB, options.Steps);
  if (options.Loop) AppendKeyFrame(film, stateA, options.Steps);
  return film;
}

}  // namespace engraving
