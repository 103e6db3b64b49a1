#include "tools/demodata/Pictures.h"

#include <span>
#include <stdexcept>

#include "canvas/BitmapFile.h"
#include "tools/frombitmap/FromBitmap.h"

namespace demodata {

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
  const auto result = engraving::frombitmap::ConvertImage(canvas::ReadImage(bytes, name), options);
  if (result.Stats.Tolerance != ConvertTolerance)
    throw std::runtime_error(name + ": the converter had to loosen its tolerance");
  return result.Records;
}

void MoveRecords(engraving::EngravingRecords& records, Vec by) {
  for (engraving::CircleRecord& c : records.Circles) c.X = float(c.X + by.X), c.Y = float(c.Y + by.Y);
  for (engraving::FrameRecord& f : records.Frames)
    for (engraving::ChangeRecord& c : f.Changes) c.X = float(c.X + by.X), c.Y = float(c.Y + by.Y);
}

}  // namespace demodata
