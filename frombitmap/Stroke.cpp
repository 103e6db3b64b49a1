// The brush stroke's fit: runs of samples, each as long as one curve of FitOneCurve fits.
#include <cmath>

#include "frombitmap/FromBitmap.h"

namespace engraving::frombitmap {

namespace {

// Pointer events repeat a position or move by a fraction of a pixel; such samples only slow the
// fit down and weigh the least squares towards where the pointer lingered.
constexpr double DuplicateShare = 0.01;

std::vector<Disc> DistinctSamples(const std::vector<Disc>& samples, double tolerance) {
  std::vector<Disc> kept;
  const double least = tolerance * DuplicateShare;
  for (const Disc& s : samples) {
    if (!std::isfinite(s.X + s.Y + s.R)) continue;
    if (!kept.empty() && CentreDistance(kept.back(), s) + std::abs(kept.back().R - s.R) <= least)
      continue;
    kept.push_back({s.X, s.Y, std::max(0.0, s.R)});
  }
  return kept;
}

// Whether one curve fits samples from..to; leaves the attempt in `curve`.
bool RunFits(const std::vector<Disc>& samples, std::size_t from, std::size_t to, double tolerance,
             std::vector<Disc>& curve) {
  const std::vector<Disc> run(samples.begin() + std::ptrdiff_t(from),
                              samples.begin() + std::ptrdiff_t(to) + 1);
  return FitOneCurve(run, tolerance, curve);
}

// The furthest sample that one curve fitted from `from` reaches, by doubling then bisection;
// the next sample at least, fitted or not, so that every stroke ends.
std::size_t LongestRun(const std::vector<Disc>& samples, std::size_t from, double tolerance,
                       std::vector<Disc>& curve) {
  const std::size_t last = samples.size() - 1;
  std::size_t good = from + 1, bad = last + 1;
  for (std::size_t probe = from + 2; good < last;) {
    probe = std::min(probe, last);
    if (!RunFits(samples, from, probe, tolerance, curve)) {
      bad = probe;
      break;
    }
    good = probe;
    probe = from + 2 * (probe - from);
  }
  while (bad - good > 1) {
    const std::size_t mid = (good + bad) / 2;
    (RunFits(samples, from, mid, tolerance, curve) ? good : bad) = mid;
  }
  RunFits(samples, from, good, tolerance, curve);
  return good;
}

}  // namespace

FatCurves FitStroke(const std::vector<Disc>& samples, double tolerance) {
  const std::vector<Disc> stroke = DistinctSamples(samples, tolerance);
  FatCurves out;
  if (stroke.size() < 2) return out;
  out.Circles.push_back(stroke.front());
  std::vector<Disc> curve;
  for (std::size_t from = 0; from + 1 < stroke.size();) {
    const std::size_t to = LongestRun(stroke, from, tolerance, curve);
    std::vector<int> indexes{int(out.Circles.size()) - 1};
    // The ends are the samples themselves (FitOneCurve keeps them), so neighbours share them.
    for (std::size_t k = 1; k + 1 < curve.size(); ++k) {
      indexes.push_back(int(out.Circles.size()));
      out.Circles.push_back(curve[k]);
    }
    indexes.push_back(int(out.Circles.size()));
    out.Circles.push_back(stroke[to]);
    out.Curves.push_back(std::move(indexes));
    from = to;
  }
  return out;
}

}  // namespace engraving::frombitmap
