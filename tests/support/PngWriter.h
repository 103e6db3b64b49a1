// Test helper: PNG files of any colour type and bit depth, written with libpng itself.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace engraving::testing {

struct PngWriter {
  using Bytes = std::vector<std::uint8_t>;

  // Rows hold packed samples as the PNG stores them (big-endian for 16 bits).
  static Bytes Write(int width, int height, int colourType, int bitDepth, std::vector<Bytes> rows,
                     std::vector<png_color> palette = {}, Bytes transparency = {},
                     bool interlaced = false) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Abort, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, Append, Flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!transparency.empty()) {
      png_set_tRNS(png, info, transparency.data(), int(transparency.size()), nullptr);
    }
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (Bytes& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
  }

 private:
  // Fixtures are always valid, so a libpng error is a broken test: stop at once rather than
  // unwind through C frames.
  static void Abort(png_structp, png_const_charp message) {
    std::fprintf(stderr, "libpng: %s\n", message);
    std::abort();
  }
  static void Append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
  }
  static void Flush(png_structp) {}
};

}  // namespace engraving::testing
