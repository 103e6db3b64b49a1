#include "frombitmap/Outline.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace engraving::frombitmap {

namespace {

// The 8-connected pieces (Value 1) or 4-connected holes (Value 0) of the mask.
RegionLabels Label(const BitMask& mask, std::uint8_t value) {
  return LabelRegions(
      mask.Width, mask.Height, value == 1, [&](std::size_t i) { return mask.Bits[i] == value; },
      [](std::size_t, std::size_t) { return true; });
}

// Bytes X .. X + 7 of a row as one word; zeros for the missing row beyond the mask's edge.
std::uint64_t Eight(const std::uint8_t* row, int x) {
  std::uint64_t v = 0;
  if (row) std::memcpy(&v, row + x, sizeof v);
  return v;
}

// Directions on the pixel grid, y down: east, south, west, north; turning right adds one.
constexpr int StepX[4] = {1, 0, -1, 0};
constexpr int StepY[4] = {0, 1, 0, -1};

}  // namespace

void RemoveSpeckles(BitMask& mask, std::int64_t maxPixels) {
  if (maxPixels <= 0 || mask.Bits.empty()) return;
  const RegionLabels figure = Label(mask, 1);
  for (std::size_t i = 0; i < mask.Bits.size(); ++i)
    if (figure.Of[i] >= 0 && figure.Count[figure.Of[i]] <= maxPixels) mask.Bits[i] = 0;
  const RegionLabels holes = Label(mask, 0);
  for (std::size_t i = 0; i < mask.Bits.size(); ++i) {
    const std::int32_t l = holes.Of[i];
    if (l >= 0 && !holes.TouchesBorder[l] && holes.Count[l] <= maxPixels) mask.Bits[i] = 1;
  }
}

namespace detail {

RegionLabels LabelFigure(const BitMask& mask) {
  const int w = std::max(0, mask.Width), h = std::max(0, mask.Height);
  struct Run {
    int Y, From, To;  // columns From .. To, both included
    std::int32_t Set;
  };
  std::vector<Run> runs;
  UnionFind sets;
  std::size_t previous = 0;  // the first run of the row above
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = mask.Bits.data() + std::size_t(y) * w;
    const std::size_t current = runs.size();
    std::size_t above = previous;
    for (int x = 0; x < w;) {
      if (!row[x]) {
        ++x;
        while (x + 8 <= w && Eight(row, x) == 0) x += 8;  // a blank stretch a word at a time
        continue;
      }
      const int from = x;
      constexpr std::uint64_t Ones = 0x0101010101010101;
      while (x + 8 <= w && Eight(row, x) == Ones) x += 8;
      while (x < w && row[x]) ++x;
      Run run{y, from, x - 1, -1};
      // Runs of the row above that touch this one, corners included.
      while (above < current && runs[above].To < from - 1) ++above;
      for (std::size_t k = above; k < current && runs[k].From <= run.To + 1; ++k) {
        if (run.Set < 0)
          run.Set = runs[k].Set;
        else
          sets.Unite(run.Set, runs[k].Set);
      }
      if (run.Set < 0) run.Set = sets.Add();
      runs.push_back(run);
    }
    previous = current;
  }
  RegionLabels out;
  out.Of.assign(std::size_t(w) * h, -1);
  std::vector<std::int32_t> dense(sets.Size(), -1);
  for (const Run& run : runs) {
    const std::int32_t root = sets.Find(run.Set);
    if (dense[root] < 0) {
      dense[root] = std::int32_t(out.Count.size());
      out.Count.push_back(0);
      out.TouchesBorder.push_back(0);
    }
    const std::int32_t l = dense[root];
    std::fill_n(out.Of.begin() + std::ptrdiff_t(std::size_t(run.Y) * w + run.From),
                run.To - run.From + 1, l);
    out.Count[l] += run.To - run.From + 1;
    if (run.Y == 0 || run.Y == h - 1 || run.From == 0 || run.To == w - 1) out.TouchesBorder[l] = 1;
  }
  return out;
}

}  // namespace detail

namespace {

// Follows boundaries along pixel edges. A boundary edge is traced once: horizontal edge (x, y)
// joins corners (x, y) and (x+1, y), vertical edge (x, y) joins (x, y) and (x, y+1).
class RingTracer {
 public:
  RingTracer(const BitMask& mask, int offsetX, int offsetY, int pictureHeight)
      : Mask(mask),
        W(mask.Width),
        OffsetX(offsetX),
        OffsetY(offsetY),
        PictureHeight(pictureHeight),
        DoneH(std::size_t(mask.Width) * (mask.Height + 1), 0),
        DoneV(std::size_t(mask.Width + 1) * mask.Height, 0) {}

  bool HorizontalDone(int x, int y) const { return DoneH[std::size_t(y) * W + x] != 0; }

  // The ring that leaves corner (x, y) in direction d, the figure on its left.
  Ring Trace(int x, int y, int d) {
    const int startD = d;
    int cx = x, cy = y;
    Ring ring;
    do {
      ring.Points.push_back({cx + OffsetX, PictureHeight - (cy + OffsetY)});
      MarkDone(cx, cy, d);
      cx += StepX[d];
      cy += StepY[d];
      // Turn right whenever the pixel ahead-right is figure: that joins diagonal neighbours.
      const bool right = AheadRight(cx, cy, d), left = AheadLeft(cx, cy, d);
      if (right) {
        if (!left) ring.Pinches.push_back(std::uint32_t(ring.Points.size()));
        d = (d + 1) % 4;
      } else if (!left) {
        d = (d + 3) % 4;
      }
    } while (cx != x || cy != y || d != startD);
    // A pinch found on arrival at the start corner belongs to point 0.
    if (!ring.Pinches.empty() && ring.Pinches.back() == ring.Points.size()) ring.Pinches.back() = 0;
    return ring;
  }

 private:
  void MarkDone(int x, int y, int d) {
    switch (d) {
      case 0: DoneH[std::size_t(y) * W + x] = 1; break;
      case 2: DoneH[std::size_t(y) * W + x - 1] = 1; break;
      case 1: DoneV[std::size_t(y) * (W + 1) + x] = 1; break;
      default: DoneV[std::size_t(y - 1) * (W + 1) + x] = 1; break;
    }
  }

  // The pixels ahead-left and ahead-right of corner (x, y) when arriving in direction d.
  bool AheadLeft(int x, int y, int d) const {
    switch (d) {
      case 0: return Mask(x, y - 1);
      case 1: return Mask(x, y);
      case 2: return Mask(x - 1, y);
      default: return Mask(x - 1, y - 1);
    }
  }
  bool AheadRight(int x, int y, int d) const {
    switch (d) {
      case 0: return Mask(x, y);
      case 1: return Mask(x - 1, y);
      case 2: return Mask(x - 1, y - 1);
      default: return Mask(x, y - 1);
    }
  }

  const BitMask& Mask;
  const int W, OffsetX, OffsetY, PictureHeight;
  std::vector<std::uint8_t> DoneH, DoneV;
};

}  // namespace

std::vector<Shape> TraceShapes(const BitMask& mask, int offsetX, int offsetY, int pictureHeight,
                               const std::function<void(int)>& rowDone) {
  const int w = mask.Width, h = mask.Height;
  std::vector<Shape> shapes;
  if (w <= 0 || h <= 0) return shapes;
  const RegionLabels figure = detail::LabelFigure(mask);
  shapes.resize(figure.Count.size());
  for (std::size_t l = 0; l < shapes.size(); ++l) shapes[l].Pixels = figure.Count[l];
  RingTracer tracer(mask, offsetX, offsetY, pictureHeight);
  for (int y = 0; y <= h; ++y) {
    if (rowDone && y > 0) rowDone(y);
    const std::uint8_t* up = y > 0 ? mask.Bits.data() + std::size_t(y - 1) * w : nullptr;
    const std::uint8_t* down = y < h ? mask.Bits.data() + std::size_t(y) * w : nullptr;
    for (int x = 0; x < w; ++x) {
      // Eight columns at a time where the rows above and below hold the same bytes: no
      // boundary edge there.
      while (x + 8 <= w && Eight(up, x) == Eight(down, x)) x += 8;
      if (x >= w) break;
      const bool above = up && up[x] != 0, below = down && down[x] != 0;
      if (above == below || tracer.HorizontalDone(x, y)) continue;
      // The figure stays on the left (on screen): east under a figure pixel, west above one.
      Ring ring = tracer.Trace(above ? x : x + 1, y, above ? 0 : 2);
      Shape& shape = shapes[figure.Of[std::size_t(above ? y - 1 : y) * w + x]];
      if (DoubleArea(ring.Points) > 0)
        shape.Outer = std::move(ring);
      else
        shape.Holes.push_back(std::move(ring));
    }
  }
  return shapes;
}

}  // namespace engraving::frombitmap
