// Seeded random engraving records that fit the format, with reals drawn so that NaNs of every
// kind, infinities, signed zeros and denormals turn up often.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "lib/InpOutp.h"

namespace engraving::testing {

inline float RandomF32(std::mt19937& rng) {
  static const std::uint32_t special[] = {
      0x00000000, 0x80000000,  // signed zeros
      0x00000001, 0x807FFFFF,  // the smallest denormal, the largest negative one
      0x00800000, 0x7F7FFFFF,  // smallest normal, largest finite
      0x7F800000, 0xFF800000,  // infinities
      0x7FC00000, 0xFFC00000,  // the NaNs written as "nan" and "-nan"
      0x7FC00001, 0x7F800001,  // a quiet NaN with payload, a signalling NaN
      0xFFFFFFFF,
  };
  switch (rng() % 4) {
    case 0: return std::bit_cast<float>(std::uint32_t(rng()));
    case 1: return std::bit_cast<float>(special[rng() % std::size(special)]);
    case 2: return float(int(rng() % 2001) - 1000) / 8;
    default: return std::uniform_real_distribution<float>(-1000, 1000)(rng);
  }
}

inline engraving::EngravingRecords RandomRecords(std::uint32_t seed) {
  std::mt19937 rng(seed);
  engraving::EngravingRecords records;
  const std::size_t circles = rng() % 20;
  for (std::size_t i = 0; i < circles; ++i)
    records.Circles.push_back({RandomF32(rng), RandomF32(rng), RandomF32(rng)});
  auto index = [&] { return std::uint16_t(rng() % circles); };
  if (circles > 0) {
    const std::size_t n2 = rng() % 8, n3 = rng() % 8;
    for (std::size_t i = 0; i < n2 + n3; ++i) {
      engraving::CurveRecord curve{std::uint32_t(rng()), {index(), index()}};
      if (i >= n2) curve.Discs.push_back(index());
      records.Curves.push_back(curve);
    }
  }
  const std::size_t frames = rng() % 5;
  for (std::size_t f = 0; f < frames; ++f) {
    engraving::FrameRecord frame{std::uint16_t(rng()), {}};
    const std::size_t changes = circles == 0 ? 0 : rng() % 6;
    for (std::size_t k = 0; k < changes; ++k)
      frame.Changes.push_back({index(), RandomF32(rng), RandomF32(rng), RandomF32(rng)});
    records.Frames.push_back(frame);
  }
  return records;
}

// The records as the library writes them into a file.
inline std::string FileBytes(const engraving::EngravingRecords& records) {
  std::ostringstream out;
  engraving::WriteEngravingRecords(out, records, "records");
  return std::move(out).str();
}

}  // namespace engraving::testing
