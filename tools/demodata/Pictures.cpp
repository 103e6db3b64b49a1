#include "tools/demodata/Pictures.h"

#include <span>
#include <stdexcept>

#include "canvas/BitmapFile.h"
#include "frombitmap/FromBitmap.h"

namespace demodata {

const std::vector<PictureSource>& PictureSources() {
  static const std::vector<PictureSource> sources = {
      // The bull a little above the bottom, below its picture at the area's top-left corner,
      // and far enough right that at 1.6 times its size, fattened, its back passes the
      // picture's lower-right corner with a clear gap.
      {"Bull.bmp", "Bull.enr", {163, 9}, false},
      // The man to the right of his picture, which is as tall as the area.
      {"Man.bmp", "Man1.enr", {330, 8}, false},
      // The shark below its picture, left of the boxes on the area's right half, at the height
      // of the picture below the right-hand box, so that the four panels stand in two rows.
      {"Shark.bmp", "Shark.enr", {4, 112}, true},
  };
  return sources;
}

Vec PlaceOf(const std::string& engraving) {
  for (const PictureSource& s : PictureSources())
    if (s.Engraving == engraving) return s.Place;
  throw std::logic_error(engraving + " is not made from a picture");
}

std::string BmpBytes(const canvas::Bitmap& bitmap) {
  const std::vector<std::uint8_t> bytes = canvas::EncodeBmp(bitmap);
  return std::string(bytes.begin(), bytes.end());
}

engraving::EngravingRecords ConvertPicture(const std::string& fileBytes, const std::string& name,
                                           bool colour, std::uint32_t ink) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(fileBytes.data()),
                                            fileBytes.size());
  engraving::frombitmap::ConvertOptions options;
  options.Tolerance = ConvertTolerance;
  options.Colour = colour;
  options.InkColor = ink;
  options.PenCompensation = true;  // the slides paint the converted figures at scale 1
  const auto result = engraving::frombitmap::ConvertImage(canvas::ReadImage(bytes, name), options);
  if (result.Stats.Tolerance != ConvertTolerance)
    throw std::runtime_error(name + ": the converter had to loosen its tolerance");
  return result.Records;
}

void MoveRecords(engraving::EngravingRecords& records, Vec by) {
  for (engraving::CircleRecord& c : records.Circles)
    c.X = float(c.X + by.X), c.Y = float(c.Y + by.Y);
  for (engraving::FrameRecord& f : records.Frames)
    for (engraving::ChangeRecord& c : f.Changes) c.X = float(c.X + by.X), c.Y = float(c.Y + by.Y);
}

}  // namespace demodata
