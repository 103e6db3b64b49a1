// A digest of an engraving's records, printed by the converter's benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/InpOutp.h"

namespace bench {

// FNV-1a over the records' circles and curves: equal digests mean the same engraving, bit for
// bit, so a change meant to leave the output alone can be checked on every picture.
inline std::uint64_t RecordsDigest(const engraving::EngravingRecords& records) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      h ^= static_cast<const unsigned char*>(data)[i];
      h *= 1099511628211ull;
    }
  };
  for (const auto& c : records.Circles) {
    mix(&c.X, sizeof c.X);
    mix(&c.Y, sizeof c.Y);
    mix(&c.R, sizeof c.R);
  }
  for (const auto& c : records.Curves) {
    mix(&c.Color, sizeof c.Color);
    for (const std::uint16_t d : c.Discs) mix(&d, sizeof d);
  }
  return h;
}

}  // namespace bench
