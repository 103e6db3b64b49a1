// The number of bytes an engraving file's records take, to find bytes after the last record
// (the reader may read ahead in its stream, so the stream's position does not tell).
#pragma once

#include <cstddef>

#include "lib/InpOutp.h"

namespace engrave {

inline std::size_t RecordsSize(const engraving::EngravingRecords& records) {
  std::size_t size = 8 + 12 * records.Circles.size();  // header, circles
  for (const auto& c : records.Curves) size += c.Discs.size() == 2 ? 8 : 12;
  for (const auto& f : records.Frames) size += 4 + 16 * f.Changes.size();
  return size;
}

}  // namespace engrave
