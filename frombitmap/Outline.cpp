#include "frombitmap/Outline.h"

#include <numeric>

namespace engraving::frombitmap {

namespace {

// Connected components by union-find over one raster pass. Pixels whose Bits value differs from
// Value get label -1. Diagonal neighbours join when Diagonal is set.
struct Labels {
  std::vector<std::int32_t> Of;     // per pixel
  std::vector<std::int64_t> Count;  // pixels per label
  std::vector<std::uint8_t> TouchesBorder;
};

std::int32_t Find(std::vector<std::int32_t>& parent, std::int32_t a) {
  while (parent[a] != a) {
    parent[a] = parent[parent[a]];
    a = parent[a];
  }
  return a;
}

Labels Label(const BitMask& mask, std::uint8_t value, bool diagonal) {
  const int w = mask.Width, h = mask.Height;
  std::vector<std::int32_t> parent;
  std::vector<std::int32_t> provisional(std::size_t(w) * h, -1);
  auto is = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h && mask.Bits[std::size_t(y) * w + x] == value;
  };
  auto unite = [&](std::int32_t a, std::int32_t b) {
    a = Find(parent, a);
    b = Find(parent, b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!is(x, y)) continue;
      std::int32_t label = -1;
      auto join = [&](int nx, int ny) {
        if (!is(nx, ny)) return;
        const std::int32_t other = provisional[std::size_t(ny) * w + nx];
        if (label < 0)
          label = other;
        else
          unite(label, other);
      };
      join(x - 1, y);
      join(x, y - 1);
      if (diagonal) {
        join(x - 1, y - 1);
        join(x + 1, y - 1);
      }
      if (label < 0) {
        label = std::int32_t(parent.size());
        parent.push_back(label);
      }
      provisional[std::size_t(y) * w + x] = label;
    }
  // Renumber the roots densely.
  std::vector<std::int32_t> dense(parent.size(), -1);
  Labels out;
  out.Of.assign(provisional.size(), -1);
  for (std::size_t i = 0; i < provisional.size(); ++i) {
    if (provisional[i] < 0) continue;
    const std::int32_t root = Find(parent, provisional[i]);
    if (dense[root] < 0) {
      dense[root] = std::int32_t(out.Count.size());
      out.Count.push_back(0);
      out.TouchesBorder.push_back(0);
    }
    const std::int32_t l = dense[root];
    out.Of[i] = l;
    ++out.Count[l];
    const int x = int(i % std::size_t(w)), y = int(i / std::size_t(w));
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1) out.TouchesBorder[l] = 1;
  }
  return out;
}

// Directions on the pixel grid, y down: east, south, west, north; turning right adds one.
constexpr int DX[4] = {1, 0, -1, 0};
constexpr int DY[4] = {0, 1, 0, -1};

}  // namespace

std::int64_t DoubleArea(const std::vector<IPoint>& points) {
  std::int64_t sum = 0;
  for (std::size_t i = 0, n = points.size(); i < n; ++i) {
    const IPoint& a = points[i];
    const IPoint& b = points[(i + 1) % n];
    sum += std::int64_t(a.X) * b.Y - std::int64_t(b.X) * a.Y;
  }
  return sum;
}

void RemoveSpeckles(BitMask& mask, std::int64_t maxPixels) {
  if (maxPixels <= 0 || mask.Bits.empty()) return;
  const Labels figure = Label(mask, 1, true);
  for (std::size_t i = 0; i < mask.Bits.size(); ++i)
    if (figure.Of[i] >= 0 && figure.Count[figure.Of[i]] <= maxPixels) mask.Bits[i] = 0;
  const Labels holes = Label(mask, 0, false);
  for (std::size_t i = 0; i < mask.Bits.size(); ++i) {
    const std::int32_t l = holes.Of[i];
    if (l >= 0 && !holes.TouchesBorder[l] && holes.Count[l] <= maxPixels) mask.Bits[i] = 1;
  }
}

std::vector<Shape> TraceShapes(const BitMask& mask, int offsetX, int offsetY, int pictureHeight) {
  const int w = mask.Width, h = mask.Height;
  std::vector<Shape> shapes;
  if (w <= 0 || h <= 0) return shapes;
  const Labels figure = Label(mask, 1, true);
  shapes.resize(figure.Count.size());
  for (std::size_t l = 0; l < shapes.size(); ++l) shapes[l].Pixels = figure.Count[l];

  // A boundary edge is traced once: horizontal edge (x, y) joins corners (x, y) and (x+1, y),
  // vertical edge (x, y) joins (x, y) and (x, y+1).
  std::vector<std::uint8_t> doneH(std::size_t(w) * (h + 1), 0), doneV(std::size_t(w + 1) * h, 0);
  auto markDone = [&](int x, int y, int d) {
    switch (d) {
      case 0: doneH[std::size_t(y) * w + x] = 1; break;
      case 2: doneH[std::size_t(y) * w + x - 1] = 1; break;
      case 1: doneV[std::size_t(y) * (w + 1) + x] = 1; break;
      default: doneV[std::size_t(y - 1) * (w + 1) + x] = 1; break;
    }
  };
  // The pixels ahead-left and ahead-right of corner (x, y) when arriving in direction d.
  auto aheadLeft = [&](int x, int y, int d) {
    switch (d) {
      case 0: return mask(x, y - 1);
      case 1: return mask(x, y);
      case 2: return mask(x - 1, y);
      default: return mask(x - 1, y - 1);
    }
  };
  auto aheadRight = [&](int x, int y, int d) {
    switch (d) {
      case 0: return mask(x, y);
      case 1: return mask(x - 1, y);
      case 2: return mask(x - 1, y - 1);
      default: return mask(x, y - 1);
    }
  };

  for (int y = 0; y <= h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool above = mask(x, y - 1), below = mask(x, y);
      if (above == below || doneH[std::size_t(y) * w + x]) continue;
      // The figure stays on the left (on screen): east under a figure pixel, west above one.
      int cx = above ? x : x + 1, cy = y, d = above ? 0 : 2;
      const std::int32_t label = figure.Of[std::size_t(above ? y - 1 : y) * w + x];
      const int startX = cx, startY = cy, startD = d;
      Ring ring;
      do {
        ring.Points.push_back({cx + offsetX, pictureHeight - (cy + offsetY)});
        markDone(cx, cy, d);
        cx += DX[d];
        cy += DY[d];
        // Turn right whenever the pixel ahead-right is figure: that joins diagonal neighbours.
        const bool right = aheadRight(cx, cy, d), left = aheadLeft(cx, cy, d);
        if (right) {
          if (!left) ring.Pinches.push_back(std::uint32_t(ring.Points.size()));
          d = (d + 1) % 4;
        } else if (!left) {
          d = (d + 3) % 4;
        }
      } while (cx != startX || cy != startY || d != startD);
      // A pinch found on arrival at the start corner belongs to point 0.
      if (!ring.Pinches.empty() && ring.Pinches.back() == ring.Points.size()) ring.Pinches.back() = 0;
      Shape& shape = shapes[label];
      if (DoubleArea(ring.Points) > 0)
        shape.Outer = std::move(ring);
      else
        shape.Holes.push_back(std::move(ring));
    }
  return shapes;
}

}  // namespace engraving::frombitmap
