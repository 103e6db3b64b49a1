// Builds engraving file bytes record by record, little-endian as the format stores them: for the
// loader and subcommand tests, the window's data files and the benchmarks.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

namespace engraving::testing {

class EnrBuilder {
 public:
  EnrBuilder& Header(std::uint16_t nc, std::uint16_t n2, std::uint16_t n3, std::uint16_t f) {
    return U16(nc).U16(n2).U16(n3).U16(f);
  }
  EnrBuilder& Circle(float x, float y, float r) { return F32(x).F32(y).F32(r); }
  EnrBuilder& Curve2(std::uint32_t color, std::uint16_t a, std::uint16_t b) {
    return U32(color).U16(a).U16(b);
  }
  EnrBuilder& Curve3(std::uint32_t color, std::uint16_t a, std::uint16_t b, std::uint16_t c,
                     std::uint16_t reserved = 0) {
    return U32(color).U16(a).U16(b).U16(c).U16(reserved);
  }
  EnrBuilder& Frame(std::uint16_t changes, std::uint16_t steps) { return U16(changes).U16(steps); }
  EnrBuilder& Change(std::uint16_t circle, float x, float y, float r, std::uint16_t reserved = 0) {
    return U16(circle).U16(reserved).F32(x).F32(y).F32(r);
  }
  EnrBuilder& U16(std::uint16_t v) {
    Bytes.push_back(char(v & 0xFF));
    Bytes.push_back(char(v >> 8));
    return *this;
  }
  EnrBuilder& U32(std::uint32_t v) {
    return U16(std::uint16_t(v & 0xFFFF)).U16(std::uint16_t(v >> 16));
  }
  EnrBuilder& F32(float v) { return U32(std::bit_cast<std::uint32_t>(v)); }

  std::string Bytes;
};

}  // namespace engraving::testing
