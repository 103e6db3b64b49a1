/*
 * Measures how closely an engraving, or potrace's tracing, reproduces a picture whose true regions
 * are known. Engraving records are painted, each pixel is matched to its nearest palette colour,
 * and the resulting labels are reduced to figure masks that are compared with the truth. Label 0
 * is the background throughout. Potrace's layers are joined into one mask and go through the same
 * comparison at the enlarged scale, so the two results can be set side by side. Colour pictures
 * painted from records also have the gaps between neighbouring regions counted.
 */
#include "tests/support/FidelityMeasure.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "canvas/Bitmap.h"
#include "tests/support/Files.h"
#include "tests/support/Pictures.h"
#include "tests/support/Potrace.h"

namespace engraving::testing {

namespace {

// The distance (mask pixels) from the centre of (x, y) to the nearest pixel whose truth is not
// `inside`, searched ring by ring out to `reach`.
double OutlineDistance(const frombitmap::BitMask& truth, int x, int y, bool inside, double reach) {
  // Starting at the limit means the result is capped: when nothing nearer is found, reach itself
  // is returned.
  double best = reach;
  auto consider = [&](int dx, int dy) {
    if (truth(x + dx, y + dy) == inside) return;
    // Measures to the nearest edge of the other pixel's square, not to its centre. A direct
    // neighbour is 0.5 away, and an offset of (3, 4) gives hypot(2.5, 3.5), about 4.3.
    const double ex = std::max(0.0, std::abs(dx) - 0.5), ey = std::max(0.0, std::abs(dy) - 0.5);
    best = std::min(best, std::hypot(ex, ey));
  };
  // Every pixel of ring r is at least r - 1/2 away, so the search ends once that passes best.
  for (int r = 1; r - 0.5 < best; ++r) {
    for (int d = -r; d <= r; ++d) {
      consider(d, -r);
      consider(d, r);
    }
    // Leaves out the corners, which the rows above have already covered.
    for (int d = -r + 1; d < r; ++d) {
      consider(-r, d);
      consider(r, d);
    }
  }
  return best;
}

// Whether each pixel has a background pixel of `labels` within `reach` (Chebyshev distance),
// the grid's border not counting: a row pass and a column pass over running counts.
Grid<std::uint8_t> NearBackground(const LabelGrid& labels, int reach) {
  const int w = labels.Width, h = labels.Height;
  Grid<std::uint8_t> rows(w, h), out(w, h);
  std::vector<int> prefix;
  // prefix[i] counts the set cells before i, so a window's count is one subtraction and the cost
  // doesn't grow with reach. With n = 10 and reach 2, cell 1 looks at cells 0 to 3, from prefix[4]
  // - prefix[0].
  auto windowed = [&](int n, auto get, auto set) {
    prefix.assign(std::size_t(n) + 1, 0);
    for (int i = 0; i < n; ++i) prefix[std::size_t(i) + 1] = prefix[std::size_t(i)] + get(i);
    for (int i = 0; i < n; ++i) {
      const int lo = std::max(0, i - reach), hi = std::min(n, i + reach + 1);
      set(i, prefix[std::size_t(hi)] - prefix[std::size_t(lo)] > 0);
    }
  };
  for (int y = 0; y < h; ++y)
    windowed(
        w, [&](int x) { return labels(x, y) == 0 ? 1 : 0; },
        [&](int x, bool v) { rows.At(x, y) = v; });
  // Must follow the row pass: it spreads the row results vertically, which turns two line windows
  // into a full square.
  for (int x = 0; x < w; ++x)
    windowed(
        h, [&](int y) { return int(rows(x, y)); }, [&](int y, bool v) { out.At(x, y) = v; });
  return out;
}

// Background and the pixel's own label don't count as another region. The scan grows with the
// square of reach, which is why SeamPixels calls it only after its cheaper tests.
bool NearOtherRegion(const LabelGrid& labels, int x, int y, int reach) {
  const std::uint8_t own = labels(x, y);
  for (int yy = std::max(0, y - reach); yy <= std::min(labels.Height - 1, y + reach); ++yy)
    for (int xx = std::max(0, x - reach); xx <= std::min(labels.Width - 1, x + reach); ++xx)
      if (const std::uint8_t l = labels(xx, yy); l != 0 && l != own) return true;
  return false;
}

// Compares squared distances over the three 8-bit channels; the largest, 3 * 255 * 255 = 195075,
// stays below the starting value. A tie goes to the lower index, and an empty palette gives 0.
std::uint8_t NearestLabel(canvas::Color c, const std::vector<canvas::Color>& palette) {
  std::uint8_t best = 0;
  int bestDistance = 1 << 30;
  for (std::size_t k = 0; k < palette.size(); ++k) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const int e = int((c >> shift) & 0xFF) - int((palette[k] >> shift) & 0xFF);
      d += e * e;
    }
    if (d < bestDistance) bestDistance = d, best = std::uint8_t(k);
  }
  return best;
}

}  // namespace

// Both masks must have the same size, with scale mask pixels to each picture pixel. Counts are in
// mask pixels but the farthest error is in picture pixels: 6 mask pixels at scale 4 are reported
// as 1.5.
MaskComparison CompareMasks(const frombitmap::BitMask& truth, const frombitmap::BitMask& got,
                            int scale) {
  MaskComparison c;
  std::int64_t both = 0, either = 0;
  const double reach = FarthestReach * scale;
  for (int y = 0; y < truth.Height; ++y)
    for (int x = 0; x < truth.Width; ++x) {
      const bool t = truth(x, y), g = got(x, y);
      both += t && g;
      either += t || g;
      if (t == g) continue;
      ++(t ? c.Missing : c.Extra);
      // The search looks for the opposite of the truth here, so a missing pixel is measured to the
      // background and an extra one to the figure.
      c.FarthestWrong = std::max(c.FarthestWrong, OutlineDistance(truth, x, y, t, reach) / scale);
    }
  // Two empty masks count as a perfect match, which also avoids dividing by zero.
  c.IoU = either == 0 ? 1.0 : double(both) / double(either);
  return c;
}

// Every label but 0 becomes figure, so a region painted in the wrong colour is no error in these
// masks.
frombitmap::BitMask FigureMask(const LabelGrid& labels) {
  frombitmap::BitMask m(labels.Width, labels.Height);
  for (std::size_t i = 0; i < labels.Values.size(); ++i) m.Bits[i] = labels.Values[i] != 0;
  return m;
}

// A seam pixel is background in the result though the truth has a region there, with another
// region within reach. Pixels near the true background are left out, since a gap there may belong
// to the outer outline.
std::int64_t SeamPixels(const LabelGrid& truth, const LabelGrid& got, int reach) {
  const Grid<std::uint8_t> nearBackground = NearBackground(truth, reach);
  std::int64_t seams = 0;
  for (int y = 0; y < truth.Height; ++y)
    for (int x = 0; x < truth.Width; ++x)
      if (got(x, y) == 0 && truth(x, y) != 0 && !nearBackground(x, y) &&
          NearOtherRegion(truth, x, y, reach))
        ++seams;
  return seams;
}

LabelGrid PaintLabels(const EngravingRecords& records, int width, int height, int scale,
                      const std::vector<canvas::Color>& palette) {
  const canvas::Bitmap bitmap =
      scale == 1 ? Render(records, width, height) : RenderExact(records, width, height, scale);
  LabelGrid labels(bitmap.Width(), bitmap.Height());
  std::map<std::uint32_t, std::uint8_t> known;  // most pixels are one of a few colours
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint32_t* row = bitmap.Row(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      // try_emplace tells whether the pixel value is new, so the palette is searched once for each
      // distinct value.
      auto [it, fresh] = known.try_emplace(row[x], 0);
      if (fresh) it->second = NearestLabel(canvas::ToColor(row[x]), palette);
      labels.At(x, y) = it->second;
    }
  }
  return labels;
}

const char* InputName(FidelityInput input) {
  return input == FidelityInput::Grey ? "grey" : "thresholded";
}

// Only a colour picture changes the colour settings. The palette size passed for grey input
// includes the background entry.
frombitmap::ConvertOptions FidelityOptions(const FidelityPicture& picture, FidelityInput input,
                                           bool penCompensation) {
  frombitmap::ConvertOptions options;
  options.PenCompensation = penCompensation;
  if (picture.Colour()) {
    options.Colour = true;
    options.Colours = input == FidelityInput::Grey ? int(picture.Palette.size()) : 0;
  }
  return options;
}

frombitmap::ConvertResult ConvertFidelity(const FidelityPicture& picture, FidelityInput input,
                                          bool penCompensation) {
  return frombitmap::ConvertImage(input == FidelityInput::Grey ? picture.Grey : picture.Thresholded,
                                  FidelityOptions(picture, input, penCompensation));
}

// Takes two sets of records, one judged at the enlarged scale and one at scale 1, each against the
// truth of that scale.
Fidelity MeasureEngraving(const FidelityPicture& picture, const EngravingRecords& exact,
                          const EngravingRecords& forScale1) {
  Fidelity f;
  const LabelGrid at4 =
      PaintLabels(exact, picture.Width, picture.Height, FidelityScale, picture.Palette);
  f.At4 = CompareMasks(FigureMask(picture.Truth), FigureMask(at4), FidelityScale);
  const LabelGrid at1 = PaintLabels(forScale1, picture.Width, picture.Height, 1, picture.Palette);
  f.At1 = CompareMasks(FigureMask(picture.Truth1), FigureMask(at1), 1);
  if (picture.Colour()) {
    // The reach grows with the scale, so both counts look equally far in picture terms.
    f.Seams4 = SeamPixels(picture.Truth, at4, SeamReach * FidelityScale);
    f.Seams1 = SeamPixels(picture.Truth1, at1, SeamReach);
  }
  return f;
}

// Any failure returns early with Error set and At4 not measured.
PotraceFidelity MeasurePotrace(const FidelityPicture& picture, const std::string& exe) {
  PotraceFidelity f;
  const TempFolder folder("fidelity-potrace");
  const std::string pbm = (folder.Path() / "picture.pbm").string();
  const std::string pgm = (folder.Path() / "picture.pgm").string();
  const std::string svg = (folder.Path() / "picture.svg").string();
  frombitmap::BitMask figure(picture.Truth.Width, picture.Truth.Height);
  // A colour picture is traced one colour at a time, as a user of potrace would, and its
  // figure is the union of the layers.
  const std::size_t colours = picture.Colour() ? picture.Palette.size() - 1 : 1;
  // Starts at 1 to skip the background: a palette of 4 gives layers 1, 2 and 3. A picture without
  // colour takes one pass over all its nonzero labels.
  for (std::size_t k = 1; k <= colours; ++k) {
    frombitmap::BitMask layer(picture.Truth1.Width, picture.Truth1.Height);
    for (int y = 0; y < layer.Height; ++y)
      for (int x = 0; x < layer.Width; ++x)
        layer.At(x, y) = picture.Colour() ? picture.Truth1(x, y) == k : picture.Truth1(x, y) != 0;
    WritePbm(layer, pbm);
    // Potrace traces the scale 1 truth and enlarges the result itself, so its curves are judged
    // between the original pixels.
    if (!RunProgram(exe, {"-g", "-G", "1", "-x", std::to_string(FidelityScale), "-o", pgm, pbm})) {
      f.Error = "potrace -g failed";
      return f;
    }
    const frombitmap::BitMask at4 = ReadPgmDark(pgm, 128);
    // The layers are joined by flat index below, which only works when both masks have the same
    // dimensions.
    if (at4.Width != figure.Width || at4.Height != figure.Height) {
      f.Error = "potrace -g wrote " + std::to_string(at4.Width) + " x " +
                std::to_string(at4.Height) + " pixels";
      return f;
    }
    for (std::size_t i = 0; i < figure.Bits.size(); ++i) figure.Bits[i] |= at4.Bits[i];
    if (!RunPotraceSvg(exe, pbm, svg)) {
      f.Error = "potrace -s failed";
      return f;
    }
    // Summed over the layers, so a border between two colours is counted in both.
    f.Segments += ParseSvgPath(ReadBytes(svg), 100).Segments;
  }
  f.At4 = CompareMasks(FigureMask(picture.Truth), figure, FidelityScale);
  return f;
}

}  // namespace engraving::testing
