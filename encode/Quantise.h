// Colour quantisation for GIF frames: an exact palette when a picture has at most 256 colours,
// otherwise a median-cut palette and a nearest-colour mapping, optionally dithered. Private to
// encode/; the tests check it against slow references.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace encode::detail {

// Colours here are 0x00RRGGBB words (a Bitmap pixel without its top byte).
constexpr std::uint32_t Rgb(std::uint32_t pixel) { return pixel & 0xFFFFFFu; }

// A picture as indices into a palette of 1..256 colours.
struct IndexedPicture {
  std::vector<std::uint32_t> Palette;
  std::vector<std::uint8_t> Index;  // one per pixel, rows top-down
};

// The palette entry nearest to a colour in squared RGB distance, the lowest index among equals.
// Searches the palette sorted by green outward from the colour's green, stopping once the green
// difference alone exceeds the best distance.
class NearestColour {
 public:
  explicit NearestColour(std::span<const std::uint32_t> palette);
  std::uint8_t Find(std::uint32_t rgb) const;

 private:
  struct Entry {
    int G, R, B;
    std::uint8_t Index;
  };
  std::vector<Entry> ByGreen_;
};

// The plain definition NearestColour must agree with: every entry tried in order.
std::uint8_t NearestColourReference(std::span<const std::uint32_t> palette, std::uint32_t rgb);

// At most `size` colours for the pixels (0x??RRGGBB words): the distinct colours themselves in
// increasing order when there are no more than `size`, otherwise the count-weighted means of the
// boxes that median cut leaves: the box with the widest channel range is split at its weighted
// median along that channel until there are `size` boxes.
std::vector<std::uint32_t> MakePalette(std::span<const std::uint32_t> pixels, int size = 256);

// The pixels of a width × height picture mapped to MakePalette's palette: exactly when it has at
// most 256 colours, else to the nearest palette colour, with Floyd–Steinberg error diffusion when
// `dither` is set.
IndexedPicture Quantise(std::span<const std::uint32_t> pixels, std::int32_t width,
                        std::int32_t height, bool dither);

}  // namespace encode::detail
