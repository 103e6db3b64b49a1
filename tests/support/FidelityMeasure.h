// How faithfully an engraving made from a fidelity picture draws it: the engraving painted at
// scale 4 through the precise calls and compared with the 4× truth, painted at scale 1 through
// the aliased calls and compared with the thresholded 1× picture, and the seams between colour
// regions at both scales; and potrace measured the same way on the thresholded picture.
//
// A painted pixel takes the label of the nearest palette colour (squared distance of the stored
// channels, the first of equal distances winning, so the background wins ties). For black ink
// over white this is the anti-aliased canvas's coverage thresholded at one half (to its 8-bit
// step) at scale 4, and the aliased canvas's painted pixels at scale 1.
#pragma once

#include <cstdint>
#include <string>

#include "frombitmap/FromBitmap.h"
#include "lib/InpOutp.h"
#include "tests/support/FidelitySet.h"

namespace engraving::testing {

// A mask against the truth's mask, both of one size; `scale` mask pixels make one 1× pixel.
struct MaskComparison {
  double IoU = 1;            // figure pixels in both over those in either; 1 when neither has any
  std::int64_t Missing = 0;  // figure in the truth, background in the mask
  std::int64_t Extra = 0;    // background in the truth, figure in the mask
  // How far outside or inside the truth's outline the error reaches, in 1× pixels: the largest,
  // over the wrong pixels, of the distance from the pixel's centre to the nearest truth pixel of
  // the class the mask gave it (to the whole unit square of that pixel), divided by `scale`. The
  // border of the picture counts as background. A wrong pixel beside the outline is half a mask
  // pixel away; nothing wrong gives 0; distances beyond FarthestReach are reported as that.
  double FarthestWrong = 0;
};

// 1× pixels beyond which the search for the outline stops.
inline constexpr double FarthestReach = 16;

MaskComparison CompareMasks(const frombitmap::BitMask& truth, const frombitmap::BitMask& got,
                            int scale);

// The pixels with a label other than the background's.
frombitmap::BitMask FigureMask(const LabelGrid& labels);

// Seam pixels: background in `got` where the truth has a region, with no truth background within
// `reach` pixels (Chebyshev distance) and some pixel of a different region within it, that is
// inside the union of two touching regions, away from the figure's outer outline whose shrink the
// mask comparison measures.
std::int64_t SeamPixels(const LabelGrid& truth, const LabelGrid& got, int reach);

// 1× pixels from the figure's outer outline within which a missing pixel is not a seam.
inline constexpr int SeamReach = 2;

// The records painted on white at `scale` (1: the aliased integer calls of RasterCanvas; other
// scales: the precise calls of AntialiasedCanvas), flat colour, labelled by `palette`.
LabelGrid PaintLabels(const EngravingRecords& records, int width, int height, int scale,
                      const std::vector<canvas::Color>& palette);

enum class FidelityInput { Grey, Thresholded };
const char* InputName(FidelityInput input);

// The converter's options for the picture: binary for black ink, colour mode for a colour
// picture (the grey copy quantised to the palette's size, the thresholded one in its exact
// colours); the default tolerance; the circles written for the aliased renderer at scale 1 when
// `penCompensation` is set.
frombitmap::ConvertOptions FidelityOptions(const FidelityPicture& picture, FidelityInput input,
                                           bool penCompensation = false);
frombitmap::ConvertResult ConvertFidelity(const FidelityPicture& picture, FidelityInput input,
                                          bool penCompensation = false);

struct Fidelity {
  MaskComparison At4;  // the figure (every region) painted at scale 4 against the truth
  MaskComparison At1;  // with pen compensation, at scale 1 against the thresholded picture
  std::int64_t Seams4 = 0, Seams1 = 0;  // colour pictures; 0 otherwise
};

// `exact`: the conversion drawn exactly (scale 4); `forScale1`: the conversion with pen
// compensation, painted by the aliased renderer at scale 1.
Fidelity MeasureEngraving(const FidelityPicture& picture, const EngravingRecords& exact,
                          const EngravingRecords& forScale1);

// potrace on the thresholded picture's figure, a colour picture one colour at a time.
struct PotraceFidelity {
  std::string Error;  // empty when potrace ran
  // `potrace -g -G 1 -x 4`: its PGM has 4 × 4 pixels per input pixel, aligned with them (a
  // square of input pixels comes back as exactly its 4× square); dark below 128, against the
  // truth. Gamma 1 makes level 128 coverage one half, the threshold our render is read at; at
  // potrace's default gamma of 2.2 the same level is a darker coverage and its figure thinner.
  MaskComparison At4;
  std::size_t Segments = 0;  // curves and lines of `potrace -s`, over all colours
};

// Runs `exe` in a temporary folder of its own.
PotraceFidelity MeasurePotrace(const FidelityPicture& picture, const std::string& exe);

}  // namespace engraving::testing
