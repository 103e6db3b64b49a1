// Pictures: the demonstration's bitmap files, and the engravings the converter makes of them.
#pragma once

#include <string>
#include <vector>

#include "canvas/Bitmap.h"
#include "lib/InpOutp.h"
#include "tools/demodata/Geometry.h"

namespace demodata {

// The converter's tolerance for the demonstration's pictures, in pixels: how far the union of
// discs may stray from a figure's outline.
constexpr double ConvertTolerance = 0.75;

// An engraving file made from a picture file by the converter, and where it stands in the
// drawing area: the picture's own model frame (its pixel grid, y up) moved by Place.
struct PictureSource {
  std::string Picture, Engraving;
  Vec Place;
  bool Colour = false;  // converted by colour regions; otherwise by dark pixels
};
const std::vector<PictureSource>& PictureSources();
Vec PlaceOf(const std::string& engraving);

// A 24-bit BMP file of the bitmap.
std::string BmpBytes(const canvas::Bitmap& bitmap);

// The engraving the converter makes of a picture file's bytes: of its dark pixels, or with
// `colour` of each region of one colour in that colour; the dark pixels' curves get `ink`.
// Model coordinates are the picture's pixel grid with y up from its bottom edge.
engraving::EngravingRecords ConvertPicture(const std::string& fileBytes, const std::string& name,
                                           bool colour, std::uint32_t ink = 0);

// Moves every circle (and every change of every key frame) by `by`.
void MoveRecords(engraving::EngravingRecords& records, Vec by);

}  // namespace demodata
