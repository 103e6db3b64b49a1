#include "encode/Quantise.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace encode::detail {
namespace {

int Red(std::uint32_t c) { return int(c >> 16 & 0xFF); }
int Green(std::uint32_t c) { return int(c >> 8 & 0xFF); }
int Blue(std::uint32_t c) { return int(c & 0xFF); }
int Channel(std::uint32_t c, int k) { return int(c >> (16 - 8 * k) & 0xFF); }  // 0 R, 1 G, 2 B

int Square(int v) { return v * v; }

struct ColourCount {
  std::uint32_t Colour;
  std::uint32_t Count;
};

// The distinct colours of the pixels in increasing order, with how often each occurs.
std::vector<ColourCount> Histogram(std::span<const std::uint32_t> pixels) {
  std::vector<std::uint32_t> sorted(pixels.size());
  std::transform(pixels.begin(), pixels.end(), sorted.begin(), Rgb);
  std::sort(sorted.begin(), sorted.end());
  std::vector<ColourCount> out;
  for (std::uint32_t c : sorted) {
    if (!out.empty() && out.back().Colour == c) {
      ++out.back().Count;
    } else {
      out.push_back({c, 1});
    }
  }
  return out;
}

// A run [Begin, End) of histogram entries and its widest channel.
struct Box {
  std::size_t Begin, End;
  int Range = 0;
  int Axis = 0;
};

void Measure(const std::vector<ColourCount>& h, Box& box) {
  std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
  for (std::size_t i = box.Begin; i < box.End; ++i) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], Channel(h[i].Colour, k));
      hi[k] = std::max(hi[k], Channel(h[i].Colour, k));
    }
  }
  box.Range = -1;
  for (int k = 0; k < 3; ++k) {
    if (hi[k] - lo[k] > box.Range) box.Range = hi[k] - lo[k], box.Axis = k;
  }
}

// Splits a box of at least two colours at the weighted median of its widest channel.
std::pair<Box, Box> Split(std::vector<ColourCount>& h, const Box& box) {
  const int k = box.Axis;
  // Ties on the channel are broken by the whole colour, so the order is total and the result
  // does not depend on the sort's implementation.
  std::sort(h.begin() + std::ptrdiff_t(box.Begin), h.begin() + std::ptrdiff_t(box.End),
            [k](const ColourCount& a, const ColourCount& b) {
              int ca = Channel(a.Colour, k), cb = Channel(b.Colour, k);
              return ca != cb ? ca < cb : a.Colour < b.Colour;
            });
  std::uint64_t total = 0;
  for (std::size_t i = box.Begin; i < box.End; ++i) total += h[i].Count;
  std::uint64_t below = 0;
  std::size_t cut = box.Begin + 1;
  for (std::size_t i = box.Begin; i + 1 < box.End; ++i) {
    below += h[i].Count;
    cut = i + 1;
    if (2 * below >= total) break;
  }
  Box a{box.Begin, cut}, b{cut, box.End};
  Measure(h, a);
  Measure(h, b);
  return {a, b};
}

std::uint32_t WeightedMean(const std::vector<ColourCount>& h, const Box& box) {
  std::array<std::uint64_t, 3> sum{};
  std::uint64_t n = 0;
  for (std::size_t i = box.Begin; i < box.End; ++i) {
    for (int k = 0; k < 3; ++k) sum[k] += std::uint64_t(Channel(h[i].Colour, k)) * h[i].Count;
    n += h[i].Count;
  }
  std::uint32_t c = 0;
  for (int k = 0; k < 3; ++k) c = c << 8 | std::uint32_t((sum[k] + n / 2) / n);
  return c;
}

// The index of each distinct colour, found by binary search in the sorted colours.
std::uint8_t IndexOf(const std::vector<std::uint32_t>& colours,
                     const std::vector<std::uint8_t>& index, std::uint32_t c) {
  return index[std::size_t(std::lower_bound(colours.begin(), colours.end(), c) - colours.begin())];
}

// Each pixel to the nearest palette colour, looked up once per distinct colour of `h`, the
// pixels' histogram.
std::vector<std::uint8_t> MapNearest(std::span<const std::uint32_t> pixels,
                                     const std::vector<ColourCount>& h,
                                     const std::vector<std::uint32_t>& palette) {
  const NearestColour nearest(palette);
  std::vector<std::uint32_t> colours(h.size());
  std::vector<std::uint8_t> index(h.size());
  for (std::size_t i = 0; i < h.size(); ++i) {
    colours[i] = h[i].Colour;
    index[i] = nearest.Find(h[i].Colour);
  }
  std::vector<std::uint8_t> out(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) out[i] = IndexOf(colours, index, Rgb(pixels[i]));
  return out;
}

// Floyd–Steinberg: each pixel's error goes 7/16 right, 3/16 down-left, 5/16 down, 1/16
// down-right. Errors are kept in sixteenths so the arithmetic is exact and repeatable.
std::vector<std::uint8_t> MapDithered(std::span<const std::uint32_t> pixels, std::int32_t width,
                                      std::int32_t height,
                                      const std::vector<std::uint32_t>& palette) {
  const NearestColour nearest(palette);
  const std::size_t w = std::size_t(width);
  std::vector<std::array<int, 3>> here(w + 2), next(w + 2);  // one spare column on each side
  std::vector<std::uint8_t> out(pixels.size());
  for (std::int32_t y = 0; y < height; ++y) {
    std::fill(next.begin(), next.end(), std::array<int, 3>{});
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      std::array<int, 3> want;
      for (int k = 0; k < 3; ++k) {
        want[k] = std::clamp(Channel(pixels[i], k) + (here[x + 1][k] + 8) / 16, 0, 255);
      }
      const std::uint8_t p = nearest.Find(std::uint32_t(want[0] << 16 | want[1] << 8 | want[2]));
      out[i] = p;
      for (int k = 0; k < 3; ++k) {
        const int e = want[k] - Channel(palette[p], k);
        here[x + 2][k] += 7 * e;
        next[x][k] += 3 * e;
        next[x + 1][k] += 5 * e;
        next[x + 2][k] += e;
      }
    }
    std::swap(here, next);
  }
  return out;
}

}  // namespace

NearestColour::NearestColour(std::span<const std::uint32_t> palette) {
  for (std::size_t i = 0; i < palette.size(); ++i) {
    ByGreen_.push_back({Green(palette[i]), Red(palette[i]), Blue(palette[i]), std::uint8_t(i)});
  }
  std::sort(ByGreen_.begin(), ByGreen_.end(), [](const Entry& a, const Entry& b) {
    return a.G != b.G ? a.G < b.G : a.Index < b.Index;
  });
}

std::uint8_t NearestColour::Find(std::uint32_t rgb) const {
  const int r = Red(rgb), g = Green(rgb), b = Blue(rgb);
  const auto start = std::lower_bound(ByGreen_.begin(), ByGreen_.end(), g,
                                      [](const Entry& e, int green) { return e.G < green; });
  int best = 1 << 30;
  std::uint8_t bestIndex = 0;
  auto consider = [&](const Entry& e) {
    const int d = Square(e.R - r) + Square(e.G - g) + Square(e.B - b);
    if (d < best || (d == best && e.Index < bestIndex)) best = d, bestIndex = e.Index;
  };
  // Each side stops at the first entry whose green difference alone is beyond the best: every
  // entry further out is further still. Equal distances are still looked at for the lower index.
  for (auto it = start; it != ByGreen_.end() && Square(it->G - g) <= best; ++it) consider(*it);
  for (auto it = start; it != ByGreen_.begin() && Square(std::prev(it)->G - g) <= best; --it) {
    consider(*std::prev(it));
  }
  return bestIndex;
}

std::uint8_t NearestColourReference(std::span<const std::uint32_t> palette, std::uint32_t rgb) {
  int best = 1 << 30;
  std::uint8_t bestIndex = 0;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int d = Square(Red(palette[i]) - Red(rgb)) + Square(Green(palette[i]) - Green(rgb)) +
                  Square(Blue(palette[i]) - Blue(rgb));
    if (d < best) best = d, bestIndex = std::uint8_t(i);
  }
  return bestIndex;
}

// MakePalette on the histogram, which it reorders.
namespace {

std::vector<std::uint32_t> PaletteOf(std::vector<ColourCount> h, int size) {
  std::vector<std::uint32_t> palette;
  if (h.size() <= std::size_t(size)) {
    for (const ColourCount& e : h) palette.push_back(e.Colour);
    return palette;
  }
  std::vector<Box> boxes{{0, h.size()}};
  Measure(h, boxes[0]);
  while (boxes.size() < std::size_t(size)) {
    // The widest box that still holds two colours; the first among equals.
    std::size_t widest = boxes.size();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].End - boxes[i].Begin < 2) continue;
      if (widest == boxes.size() || boxes[i].Range > boxes[widest].Range) widest = i;
    }
    if (widest == boxes.size()) break;
    auto [a, b] = Split(h, boxes[widest]);
    boxes[widest] = a;
    boxes.push_back(b);
  }
  for (const Box& box : boxes) palette.push_back(WeightedMean(h, box));
  return palette;
}

}  // namespace

std::vector<std::uint32_t> MakePalette(std::span<const std::uint32_t> pixels, int size) {
  return PaletteOf(Histogram(pixels), size);
}

IndexedPicture Quantise(std::span<const std::uint32_t> pixels, std::int32_t width,
                        std::int32_t height, bool dither) {
  IndexedPicture out;
  const std::vector<ColourCount> h = Histogram(pixels);
  out.Palette = PaletteOf(h, 256);
  if (h.size() <= 256) {
    std::vector<std::uint8_t> index(out.Palette.size());
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = std::uint8_t(i);
    out.Index.resize(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      out.Index[i] = IndexOf(out.Palette, index, Rgb(pixels[i]));
    }
  } else if (dither) {
    out.Index = MapDithered(pixels, width, height, out.Palette);
  } else {
    out.Index = MapNearest(pixels, h, out.Palette);
  }
  return out;
}

}  // namespace encode::detail
