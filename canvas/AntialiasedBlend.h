// Internal to AntialiasedCanvas: the compositing of one pixel by its coverage.
#pragma once

#include <cstdint>

namespace canvas::detail {

// (F · a + B · (255 − a) + 127) / 255 for each channel. Red and blue share one multiply in
// 16-bit lanes (each sum stays below 2^16); t / 255 = (t + 1 + (t >> 8)) >> 8 for every such t.
inline std::uint32_t Blend(std::uint32_t fg, std::uint32_t bg, std::uint32_t a) {
  const std::uint32_t na = 255 - a;
  std::uint32_t rb = (fg & 0xFF00FF) * a + (bg & 0xFF00FF) * na + 0x7F007F;
  rb = ((rb + 0x10001 + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
  const std::uint32_t g = ((fg >> 8) & 0xFF) * a + ((bg >> 8) & 0xFF) * na + 127;
  return 0xFF000000u | rb | (((g + 1 + (g >> 8)) >> 8) << 8);
}

}  // namespace canvas::detail
