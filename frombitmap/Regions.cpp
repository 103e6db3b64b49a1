#include "frombitmap/Regions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <optional>

#include "canvas/BitmapFile.h"

namespace engraving::frombitmap::detail {

namespace {

// Pixels whose alpha is below this are transparent, hence background.
constexpr int OpaqueAlpha = 128;

// Bits per channel in the quantiser's histogram: 32768 cells, fine enough for clusters.
constexpr int HistogramBits = 5;

// k-means settles in a few rounds on a histogram this coarse.
constexpr int KMeansRounds = 12;

// One histogram cell: its pixel count and, once averaged, its mean colour.
struct Cell {
  double Count = 0, R = 0, G = 0, B = 0;
};

struct Centre {
  double R, G, B;
};

std::uint32_t CellOf(std::uint32_t c) {
  constexpr int Bits = HistogramBits;
  return ((c & 0xFF) >> (8 - Bits)) | (((c >> 8) & 0xFF) >> (8 - Bits)) << Bits |
         (((c >> 16) & 0xFF) >> (8 - Bits)) << (2 * Bits);
}

double Distance2(const Cell& c, const Centre& m) {
  return (c.R - m.R) * (c.R - m.R) + (c.G - m.G) * (c.G - m.G) + (c.B - m.B) * (c.B - m.B);
}

// The histogram of the keys, each used cell holding its mean colour; Used lists those cells.
std::vector<Cell> Histogram(const ColourKeys& keys, std::vector<std::size_t>& used) {
  std::vector<Cell> cells(1 << (3 * HistogramBits));
  for (const std::uint32_t k : keys.Keys) {
    if (k == NoRegion) continue;
    Cell& c = cells[CellOf(k)];
    c.Count += 1;
    c.R += k & 0xFF;
    c.G += (k >> 8) & 0xFF;
    c.B += (k >> 16) & 0xFF;
  }
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (cells[i].Count > 0) {
      Cell& c = cells[i];
      c.R /= c.Count;
      c.G /= c.Count;
      c.B /= c.Count;
      used.push_back(i);
    }
  return cells;
}

// A deterministic start: the most common cell, then each time the cell farthest (weighted by
// its count) from the centres chosen so far.
std::vector<Centre> SeedCentres(const std::vector<Cell>& cells,
                                const std::vector<std::size_t>& used, int count) {
  std::vector<Centre> centres;
  std::size_t first = used[0];
  for (const std::size_t i : used)
    if (cells[i].Count > cells[first].Count) first = i;
  centres.push_back({cells[first].R, cells[first].G, cells[first].B});
  std::vector<double> nearest(used.size(), std::numeric_limits<double>::max());
  while (int(centres.size()) < count) {
    double bestScore = 0;
    std::size_t best = 0;
    for (std::size_t u = 0; u < used.size(); ++u) {
      nearest[u] = std::min(nearest[u], Distance2(cells[used[u]], centres.back()));
      const double score = nearest[u] * cells[used[u]].Count;
      if (score > bestScore) {
        bestScore = score;
        best = used[u];
      }
    }
    if (bestScore <= 0) break;
    centres.push_back({cells[best].R, cells[best].G, cells[best].B});
  }
  return centres;
}

// Runs k-means from the centres; returns each cell's cluster.
std::vector<int> Cluster(const std::vector<Cell>& cells, const std::vector<std::size_t>& used,
                         std::vector<Centre>& centres) {
  std::vector<int> assign(cells.size(), 0);
  for (int round = 0; round < KMeansRounds; ++round) {
    std::vector<Cell> sum(centres.size());
    for (const std::size_t i : used) {
      int best = 0;
      for (std::size_t m = 1; m < centres.size(); ++m)
        if (Distance2(cells[i], centres[m]) < Distance2(cells[i], centres[best])) best = int(m);
      assign[i] = best;
      Cell& s = sum[best];
      s.Count += cells[i].Count;
      s.R += cells[i].R * cells[i].Count;
      s.G += cells[i].G * cells[i].Count;
      s.B += cells[i].B * cells[i].Count;
    }
    for (std::size_t m = 0; m < centres.size(); ++m)
      if (sum[m].Count > 0)
        centres[m] = {sum[m].R / sum[m].Count, sum[m].G / sum[m].Count, sum[m].B / sum[m].Count};
  }
  return assign;
}

// The 8-connected regions of equal key; NoRegion pixels get -1.
RegionLabels LabelKeys(const ColourKeys& keys) {
  const std::vector<std::uint32_t>& k = keys.Keys;
  return LabelRegions(
      keys.Width, keys.Height, true, [&](std::size_t i) { return k[i] != NoRegion; },
      [&](std::size_t i, std::size_t j) { return k[i] == k[j]; });
}

// The key that most 4-neighbours of the region's pixels have, among those other than its own;
// nothing when the region has no such neighbour.
std::optional<std::uint32_t> MostNeighbouring(const ColourKeys& keys,
                                              const std::vector<std::size_t>& pixels) {
  const int w = keys.Width, h = keys.Height;
  std::map<std::uint32_t, int> votes;
  const std::uint32_t own = keys.Keys[pixels[0]];
  for (const std::size_t i : pixels) {
    const int x = int(i % std::size_t(w)), y = int(i / std::size_t(w));
    const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
    for (int k = 0; k < 4; ++k)
      if (nx[k] >= 0 && ny[k] >= 0 && nx[k] < w && ny[k] < h) {
        const std::uint32_t other = keys.Keys[std::size_t(ny[k]) * w + nx[k]];
        if (other != own) ++votes[other];
      }
  }
  if (votes.empty()) return std::nullopt;
  return std::max_element(votes.begin(), votes.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// The regions' bounding boxes, colours and first pixels.
std::vector<ColourRegion> BoundRegions(const ColourKeys& keys, const RegionLabels& labels) {
  struct Box {
    int MinX = std::numeric_limits<int>::max(), MinY = MinX, MaxX = -1, MaxY = -1;
  };
  std::vector<Box> boxes(labels.Count.size());
  std::vector<ColourRegion> regions(labels.Count.size());
  const std::size_t w = std::size_t(keys.Width);
  for (std::size_t i = 0; i < labels.Of.size(); ++i) {
    if (labels.Of[i] < 0) continue;
    Box& b = boxes[labels.Of[i]];
    const int x = int(i % w), y = int(i / w);
    if (b.MaxX < 0) {
      regions[labels.Of[i]].First = i;
      regions[labels.Of[i]].Color = keys.Keys[i];
    }
    b.MinX = std::min(b.MinX, x);
    b.MaxX = std::max(b.MaxX, x);
    b.MinY = std::min(b.MinY, y);
    b.MaxY = std::max(b.MaxY, y);
  }
  for (std::size_t l = 0; l < regions.size(); ++l) {
    regions[l].MinX = boxes[l].MinX;
    regions[l].MinY = boxes[l].MinY;
    regions[l].Mask = BitMask(boxes[l].MaxX - boxes[l].MinX + 1, boxes[l].MaxY - boxes[l].MinY + 1);
  }
  return regions;
}

// Draws the pixels of region `label` into its mask and fills the holes that hold no background.
void FillMask(ColourRegion& r, std::int32_t label, const ColourKeys& keys,
              const RegionLabels& labels) {
  const int bw = r.Mask.Width, bh = r.Mask.Height;
  const std::size_t w = std::size_t(keys.Width);
  auto picturePixel = [&](std::size_t j) {
    const std::size_t x = j % std::size_t(bw) + std::size_t(r.MinX);
    return (j / std::size_t(bw) + std::size_t(r.MinY)) * w + x;
  };
  for (std::size_t j = 0; j < r.Mask.Bits.size(); ++j)
    r.Mask.Bits[j] = labels.Of[picturePixel(j)] == label;
  // The 4-connected gaps of the mask: those reaching the box's border lie outside the region.
  const RegionLabels gaps = LabelRegions(
      bw, bh, false, [&](std::size_t j) { return !r.Mask.Bits[j]; },
      [](std::size_t, std::size_t) { return true; });
  std::vector<std::uint8_t> fill(gaps.Count.size());
  for (std::size_t g = 0; g < fill.size(); ++g) fill[g] = !gaps.TouchesBorder[g];
  for (std::size_t j = 0; j < gaps.Of.size(); ++j)
    if (gaps.Of[j] >= 0 && keys.Keys[picturePixel(j)] == NoRegion) fill[gaps.Of[j]] = 0;
  r.Filled = 0;
  for (std::size_t j = 0; j < r.Mask.Bits.size(); ++j) {
    if (!r.Mask.Bits[j] && fill[gaps.Of[j]]) r.Mask.Bits[j] = 1;
    r.Filled += r.Mask.Bits[j];
  }
  // A filled hole's pixels weigh twice, less one: the weight only orders the regions (and
  // paces the progress bar), and this weight gives the order the conversions keep.
  for (std::size_t g = 0; g < fill.size(); ++g)
    if (fill[g]) r.Filled += gaps.Count[g] - 1;
}

// Grows region `rank` of the sorted regions by up to `reach` pixels (8-connected steps) into the
// pixels of regions painted after it, so that where those do not quite reach their own edge the
// region beneath shows instead of the background.
void GrowUnder(std::vector<ColourRegion>& sorted, std::size_t rank,
               const std::vector<std::size_t>& rankOfPixel, int width, int height, int reach) {
  ColourRegion& r = sorted[rank];
  const int x0 = std::max(0, r.MinX - reach), y0 = std::max(0, r.MinY - reach);
  const int x1 = std::min(width, r.MinX + r.Mask.Width + reach);
  const int y1 = std::min(height, r.MinY + r.Mask.Height + reach);
  BitMask grown(x1 - x0, y1 - y0);
  for (int y = 0; y < r.Mask.Height; ++y)
    for (int x = 0; x < r.Mask.Width; ++x)
      grown.At(x + r.MinX - x0, y + r.MinY - y0) = r.Mask.Bits[std::size_t(y) * r.Mask.Width + x];
  auto later = [&](int x, int y) {
    return rankOfPixel[std::size_t(y + y0) * std::size_t(width) + std::size_t(x + x0)] > rank;
  };
  bool any = false;
  for (int step = 0; step < reach; ++step) {
    BitMask next = grown;
    bool changed = false;
    for (int y = 0; y < grown.Height; ++y)
      for (int x = 0; x < grown.Width; ++x) {
        if (grown(x, y) || !later(x, y)) continue;
        bool touches = false;
        for (int dy = -1; dy <= 1 && !touches; ++dy)
          for (int dx = -1; dx <= 1 && !touches; ++dx) touches = grown(x + dx, y + dy);
        if (touches) {
          next.At(x, y) = 1;
          changed = true;
        }
      }
    if (!changed) break;
    grown = std::move(next);
    any = true;
  }
  if (!any) return;
  r.MinX = x0;
  r.MinY = y0;
  r.Mask = std::move(grown);
}

}  // namespace

ColourKeys ReadKeys(const canvas::Image& picture) {
  ColourKeys keys;
  keys.Width = picture.Width;
  keys.Height = picture.Height;
  keys.Keys.resize(std::size_t(picture.Width) * picture.Height);
  for (int y = 0; y < keys.Height; ++y)
    for (int x = 0; x < keys.Width; ++x) {
      const bool clear = picture.Alpha(x, y) < OpaqueAlpha;
      keys.Transparent = keys.Transparent || clear;
      keys.At(x, y) = clear ? NoRegion : picture.PixelColor(x, y);
    }
  return keys;
}

void Quantise(ColourKeys& keys, int count) {
  std::vector<std::size_t> used;
  const std::vector<Cell> cells = Histogram(keys, used);
  if (used.empty()) return;
  std::vector<Centre> centres = SeedCentres(cells, used, count);
  const std::vector<int> assign = Cluster(cells, used, centres);
  std::vector<std::uint32_t> colourOf(centres.size());
  for (std::size_t m = 0; m < centres.size(); ++m)
    colourOf[m] = std::uint32_t(std::lround(centres[m].R)) |
                  std::uint32_t(std::lround(centres[m].G)) << 8 |
                  std::uint32_t(std::lround(centres[m].B)) << 16;
  for (std::uint32_t& k : keys.Keys)
    if (k != NoRegion) k = colourOf[assign[CellOf(k)]];
}

void ClearBackground(ColourKeys& keys) {
  if (keys.Transparent) return;
  const int w = keys.Width, h = keys.Height;
  std::map<std::uint32_t, std::int64_t> border;
  for (int x = 0; x < w; ++x) {
    ++border[keys.At(x, 0)];
    ++border[keys.At(x, h - 1)];
  }
  for (int y = 0; y < h; ++y) {
    ++border[keys.At(0, y)];
    ++border[keys.At(w - 1, y)];
  }
  const std::uint32_t background =
      std::max_element(border.begin(), border.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  for (std::uint32_t& k : keys.Keys)
    if (k == background) k = NoRegion;
}

void MergeSpeckles(ColourKeys& keys, std::int64_t maxPixels) {
  if (maxPixels <= 0) return;
  const RegionLabels labels = LabelKeys(keys);
  std::vector<std::vector<std::size_t>> members(labels.Count.size());
  for (std::size_t i = 0; i < labels.Of.size(); ++i)
    if (labels.Of[i] >= 0 && labels.Count[labels.Of[i]] <= maxPixels)
      members[labels.Of[i]].push_back(i);
  for (const auto& pixels : members) {
    if (pixels.empty()) continue;
    const std::optional<std::uint32_t> best = MostNeighbouring(keys, pixels);
    if (!best) continue;
    for (const std::size_t i : pixels) keys.Keys[i] = *best;
  }
}

std::vector<ColourRegion> PaintOrderRegions(const ColourKeys& keys, int growUnder) {
  const RegionLabels labels = LabelKeys(keys);
  std::vector<ColourRegion> regions = BoundRegions(keys, labels);
  for (std::size_t l = 0; l < regions.size(); ++l)
    FillMask(regions[l], std::int32_t(l), keys, labels);
  std::vector<std::size_t> order(regions.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (regions[a].Filled != regions[b].Filled) return regions[a].Filled > regions[b].Filled;
    return regions[a].First < regions[b].First;
  });
  std::vector<ColourRegion> sorted;
  sorted.reserve(regions.size());
  for (const std::size_t i : order) sorted.push_back(std::move(regions[i]));
  if (growUnder > 0 && sorted.size() > 1) {
    std::vector<std::size_t> rankOfLabel(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) rankOfLabel[order[k]] = k;
    // Background pixels rank first: nothing grows into them.
    std::vector<std::size_t> rankOfPixel(labels.Of.size(), 0);
    for (std::size_t i = 0; i < labels.Of.size(); ++i)
      if (labels.Of[i] >= 0) rankOfPixel[i] = rankOfLabel[std::size_t(labels.Of[i])];
    for (std::size_t k = 0; k + 1 < sorted.size(); ++k)
      GrowUnder(sorted, k, rankOfPixel, keys.Width, keys.Height, growUnder);
  }
  return sorted;
}

}  // namespace engraving::frombitmap::detail
