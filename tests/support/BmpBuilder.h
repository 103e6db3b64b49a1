// Test helper: BMP files assembled field by field, so that each fixture states what it holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace engraving::testing {

struct BmpFields {
  std::uint32_t HeaderSize = 40;
  std::int32_t Width = 1;
  std::int32_t Height = 1;  // negative: rows stored top-down
  std::uint16_t Planes = 1;
  std::uint16_t BitCount = 24;
  std::uint32_t Compression = 0;
  // Red, green, blue (and alpha) masks: inside a header of 52 bytes or more, else after it.
  std::vector<std::uint32_t> Masks{};
  std::uint32_t ColoursUsed = 0;
  std::vector<std::uint32_t> Palette{};  // 0xRRGGBB entries, stored as blue, green, red, 0
  // Row bytes in file order, each padded here to a multiple of four.
  std::vector<std::vector<std::uint8_t>> Rows{};
  std::optional<std::uint32_t> DataOffset{};  // default: right after the palette, where the rows go
};

inline void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

inline std::vector<std::uint8_t> BuildBmp(const BmpFields& f) {
  // Room for the info header's fields even when HeaderSize claims fewer bytes.
  std::vector<std::uint8_t> out(14 + std::max<std::uint32_t>(f.HeaderSize, 40), 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 14, f.HeaderSize);
  Put32(out, 18, std::uint32_t(f.Width));
  Put32(out, 22, std::uint32_t(f.Height));
  out[26] = std::uint8_t(f.Planes);
  out[27] = std::uint8_t(f.Planes >> 8);
  out[28] = std::uint8_t(f.BitCount);
  out[29] = std::uint8_t(f.BitCount >> 8);
  Put32(out, 30, f.Compression);
  Put32(out, 46, f.ColoursUsed);
  for (std::size_t i = 0; i < f.Masks.size(); ++i) {
    if (f.HeaderSize > 40) {
      Put32(out, 54 + 4 * i, f.Masks[i]);
    } else {
      out.resize(out.size() + 4);
      Put32(out, out.size() - 4, f.Masks[i]);
    }
  }
  for (std::uint32_t c : f.Palette) {
    out.push_back(std::uint8_t(c));
    out.push_back(std::uint8_t(c >> 8));
    out.push_back(std::uint8_t(c >> 16));
    out.push_back(0);
  }
  const std::uint32_t offset = f.DataOffset.value_or(std::uint32_t(out.size()));
  Put32(out, 10, offset);
  std::size_t imageSize = 0;
  for (const auto& row : f.Rows) {
    out.insert(out.end(), row.begin(), row.end());
    out.resize(out.size() + (4 - row.size() % 4) % 4, 0);
    imageSize += (row.size() + 3) / 4 * 4;
  }
  Put32(out, 2, std::uint32_t(out.size()));
  Put32(out, 34, std::uint32_t(imageSize));
  return out;
}

}  // namespace engraving::testing
